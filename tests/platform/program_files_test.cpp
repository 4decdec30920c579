// Where a program finds its own files: from the file the build writes beside it, else from
// its place under an install prefix, which may have moved.

#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace ql {
namespace {

TEST(ProgramFiles, AProgramOfTheBuildTreeFindsWhatTheFileBesideItSays) {
  test::TTempDir dir;
  std::ofstream(dir.File(kBuildTreeFile)) << "data=/build/data\nlib=/build/src\n";
  const TProgramFiles files = ProgramFilesFor(dir.File("qlplayer-cli"));
  EXPECT_EQ(files.DataDir, "/build/data");
  EXPECT_EQ(files.LibraryDir, "/build/src");
}

TEST(ProgramFiles, AnInstalledProgramFindsThemUnderItsOwnPrefix) {
  test::TTempDir prefix;
  std::filesystem::create_directory(prefix.path() / "bin");
  const TProgramFiles files = ProgramFilesFor(prefix.File("bin/qlplayer"));
  EXPECT_EQ(files.DataDir, prefix.File("share/qlplayer"));
  EXPECT_EQ(files.LibraryDir.rfind(prefix.File("lib"), 0), 0u) << files.LibraryDir;
  EXPECT_TRUE(files.LibraryDir.ends_with("/qlplayer")) << files.LibraryDir;
  EXPECT_EQ(files.LibraryDir.find(".."), std::string::npos) << files.LibraryDir;
}

TEST(ProgramFiles, TheTestsRunFromTheBuildTree) {
  const TProgramFiles files = ProgramFiles();
  EXPECT_TRUE(std::filesystem::exists(files.LibraryDir)) << files.LibraryDir;
  EXPECT_FALSE(files.DataDir.ends_with("share/qlplayer")) << files.DataDir;
}

}  // namespace
}  // namespace ql
