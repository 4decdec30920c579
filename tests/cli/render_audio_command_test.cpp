// qlplayer-cli render-audio, run as the real tool on the example song.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

const std::string kSong =
    (std::filesystem::path(__FILE__).parent_path() / "../../examples/old-hundredth.qlc").string();

int RunTool(const std::string& arguments, const std::string& env = "") {
  const std::string command =
      env + " " + QLPLAYER_CLI + " render-audio " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderAudioCommandTest, WritesTheSongAndRefusesBadInput) {
  if (access("/usr/share/sounds/sf2/TimGM6mb.sf2", R_OK) != 0)
    GTEST_SKIP() << "TimGM6mb.sf2 is missing (Debian package timgm6mb-soundfont)";
  test::TTempDir dir;
  const std::string out = dir.File("chorale.wav");
  ASSERT_EQ(
      RunTool(kSong + " " + out + " --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2 --rate 22050"),
      0);
  // Seconds of 16-bit stereo at 22050 Hz: the chorale lasts well over ten.
  const auto size = std::filesystem::file_size(out);
  EXPECT_GT(size, 44u + 10u * 22050u * 4u);

  struct TCase {
    std::string Arguments, Env;
    int Exit;
  };
  const TCase cases[] = {
      {kSong + " " + dir.File("a.wav") + " --rate 5", "", 2},
      {kSong, "", 2},
      {kSong + " " + dir.File("b.wav") + " --soundfont", "", 2},
      {kSong + " " + dir.File("c.wav"), "QLMID_SOUNDFONT=/nonexistent.sf2", 1},
      {dir.File("missing.qlc") + " " + dir.File("d.wav"), "", 1},
      {kSong + " " + dir.File("e.mp3"), "", 2},  // not a format it writes
  };
  for (const TCase& c : cases) EXPECT_EQ(RunTool(c.Arguments, c.Env), c.Exit) << c.Arguments;
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.wav")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("d.wav")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("e.mp3")));
}

// Several songs into a folder in one run, in the format --format names, with the short
// options; the one that fails does not stop the others.
TEST(RenderAudioCommandTest, RendersSeveralSongsIntoAFolder) {
  if (access("/usr/share/sounds/sf2/TimGM6mb.sf2", R_OK) != 0)
    GTEST_SKIP() << "TimGM6mb.sf2 is missing (Debian package timgm6mb-soundfont)";
  test::TTempDir dir;
  const std::string etude =
      (std::filesystem::path(kSong).parent_path() / "little-etude.qlc").string();
  EXPECT_EQ(
      RunTool("-S /usr/share/sounds/sf2/TimGM6mb.sf2 -R 8000 -f flac -o " + dir.path().string() +
              " " + kSong + " " + dir.File("missing.qlc") + " " + etude),
      1);
  std::ifstream flac(dir.File("little-etude.flac"), std::ios::binary);
  char magic[4] = {};
  flac.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "fLaC");
  EXPECT_GT(std::filesystem::file_size(dir.File("old-hundredth.flac")), 1000u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.flac")));
}

TEST(RenderAudioCommandTest, ShowsProgressOnlyOnATerminal) {
  const std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (access(soundFont.c_str(), R_OK) != 0)
    GTEST_SKIP() << "TimGM6mb.sf2 is missing (Debian package timgm6mb-soundfont)";
  if (access("/usr/bin/script", X_OK) != 0)
    GTEST_SKIP() << "script is missing (Debian package util-linux) to give the tool a terminal";
  test::TTempDir dir;
  const std::string render = std::string(QLPLAYER_CLI) + " render-audio " + kSong + " " +
                             dir.File("out.wav") + " --soundfont " + soundFont + " --rate 22050";
  // script gives the tool a terminal and copies what it shows to the pipe.
  const test::TRun onTerminal =
      test::RunShell("script -qec '" + render + "' /dev/null", dir.File("script.txt"));
  EXPECT_EQ(onTerminal.Exit, 0);
  EXPECT_NE(onTerminal.Out.find("] 100%"), std::string::npos) << onTerminal.Out;
  EXPECT_NE(onTerminal.Out.find("[####"), std::string::npos);

  const test::TRun piped = test::RunShell(render, dir.File("stderr.txt"));
  EXPECT_EQ(piped.Exit, 0);
  EXPECT_EQ(piped.Err, "");
}

}  // namespace
}  // namespace ql
