// What the tool's three writers (export-midi, render, render-audio) do with the name they
// are given to write: the input itself is refused, a link kept, standard output and devices
// written through, and a failure said in the system's words.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::TRun;

const std::string kHymn = std::string(QL_EXAMPLES_DIR) + "/old-hundredth.qlc";
constexpr char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kSoundFont, R_OK) != 0)
      GTEST_SKIP() << kSoundFont << " is missing (Debian package timgm6mb-soundfont)";
    fs::create_directory(Dir.path() / "tmp");
  }
  // The writer's command line for input and output; render-audio at a low rate, for speed.
  static std::string Command(const std::string& writer, const std::string& in,
                             const std::string& out) {
    std::string line = std::string(QLPLAYER_CLI) + " " + writer + " " + in + " " + out;
    if (writer == "render-audio")
      line += std::string(" --soundfont ") + kSoundFont + " --rate 8000";
    return line;
  }
  TRun Run(const std::string& command) {
    // Without a runtime folder of the session's, Qt would make one in $TMPDIR.
    return test::RunShell("env -u XDG_RUNTIME_DIR TMPDIR=" + Dir.File("tmp") + " " + command,
                          Dir.File("stderr.txt"));
  }
  static std::string Read(const std::string& path) { return test::ReadWholeFile(path); }

  test::TTempDir Dir;
};

struct TWriter {
  const char* Name;
  const char* Extension;
  const char* Magic;  // the first bytes of what it writes
};
const TWriter kWriters[] = {
    {"export-midi", ".mid", "MThd"},
    {"render", ".png", "\x89PNG"},
    {"render-audio", ".wav", "RIFF"},
};

// The output named as the input by its path, a hard link or a symbolic link: refused before
// anything is written, the song untouched.
TEST_F(Outputs, TheInputIsNeverTheOutput) {
  for (const TWriter& writer : kWriters) {
    const std::string song = Dir.File(std::string("song") + writer.Extension);
    fs::copy_file(kHymn, song, fs::copy_options::overwrite_existing);
    const std::string original = Read(song);
    const std::string hard = Dir.File(std::string("hard") + writer.Extension);
    const std::string soft = Dir.File(std::string("soft") + writer.Extension);
    fs::remove(hard);
    fs::remove(soft);
    fs::create_hard_link(song, hard);
    fs::create_symlink(song, soft);
    for (const std::string& out : {song, hard, soft}) {
      const TRun run = Run(Command(writer.Name, song, out));
      EXPECT_EQ(run.Exit, 2) << writer.Name << " " << out << "\n" << run.Err;
      EXPECT_NE(run.Err.find("the output is the input"), std::string::npos) << run.Err;
      EXPECT_EQ(Read(song), original) << writer.Name << " " << out;
    }
  }
}

// "-" is standard output; a symbolic link stays one and its target gets the file; a full
// device is a failure with the system's reason; nothing temporary stays behind.
TEST_F(Outputs, StandardOutputLinksAndDevices) {
  fs::create_directory(Dir.path() / "real");
  for (const TWriter& writer : kWriters) {
    const TRun piped = Run(Command(writer.Name, kHymn, "-"));
    ASSERT_EQ(piped.Exit, 0) << writer.Name << "\n" << piped.Err;
    EXPECT_EQ(piped.Out.rfind(writer.Magic, 0), 0u) << writer.Name;

    const std::string target = Dir.File(std::string("real/out") + writer.Extension);
    const std::string link = Dir.File(std::string("link") + writer.Extension);
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);
    const TRun linked = Run(Command(writer.Name, kHymn, link));
    ASSERT_EQ(linked.Exit, 0) << writer.Name << "\n" << linked.Err;
    EXPECT_TRUE(fs::is_symlink(link)) << writer.Name;
    EXPECT_EQ(Read(target).rfind(writer.Magic, 0), 0u) << writer.Name;

    const TRun full = Run(Command(writer.Name, kHymn, "/dev/full"));
    EXPECT_EQ(full.Exit, 1) << writer.Name;
    EXPECT_NE(full.Err.find("qlplayer-cli: /dev/full: No space left on device"), std::string::npos)
        << writer.Name << "\n"
        << full.Err;
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.path() / "real"), fs::directory_iterator()),
            3);
  EXPECT_TRUE(fs::is_empty(Dir.path() / "tmp"));
}

}  // namespace
}  // namespace ql
