// qlplayer-cli render-audio, run as the real tool on the example song.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mixed_items.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

extern char** environ;

namespace ql {
namespace {

// Built from this source file's own path, so the example song must still lie two directories above
// it when the test runs.
const std::string kSong =
    (std::filesystem::path(__FILE__).parent_path() / "../../examples/old-hundredth.qlc").string();

// Both strings go to the shell unquoted, so paths in them must hold no spaces. A NAME=value in env
// comes before the tool's name and so is set for that one command only.
int RunTool(const std::string& arguments, const std::string& env = "") {
  const std::string command =
      env + " " + QLPLAYER_CLI + " render-audio " + arguments + " 2>/dev/null";
  // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2. The -1 for any other ending matches no expected code.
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
  // 44 bytes of WAV header and 882000 of samples, 4 bytes for each stereo frame.
  EXPECT_GT(size, 44u + 10u * 22050u * 4u);

  struct TCase {
    std::string Arguments, Env;
    int Exit;
  };
  // Exit 2 stands for arguments the tool can't use, 1 for a file it fails to open. The c.wav case
  // gives no --soundfont, so the variable decides.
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
  // One command string serves both runs, so only the terminal differs. It is put between single
  // quotes below and must contain none itself.
  const std::string render = std::string(QLPLAYER_CLI) + " render-audio " + kSong + " " +
                             dir.File("out.wav") + " --soundfont " + soundFont + " --rate 22050";
  // script gives the tool a terminal and copies what it shows to the pipe.
  const test::TRun onTerminal =
      test::RunShell("script -qec '" + render + "' /dev/null", dir.File("script.txt"));
  // The -e option makes script return the tool's exit code instead of its own.
  EXPECT_EQ(onTerminal.Exit, 0);
  EXPECT_NE(onTerminal.Out.find("] 100%"), std::string::npos) << onTerminal.Out;
  EXPECT_NE(onTerminal.Out.find("[####"), std::string::npos);

  const test::TRun piped = test::RunShell(render, dir.File("stderr.txt"));
  EXPECT_EQ(piped.Exit, 0);
  EXPECT_EQ(piped.Err, "");
}

// Item type codes of a tempo mark and a tempo change.
constexpr int kTempoItem = 6, kTempoVarianceItem = 14;

// Minutes of music on four staffs, which take the synth a while to render.
void WriteLongSong(const std::string& path) {
  test::TSongSpec song;
  for (int s = 0; s < 4; ++s) {
    test::TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(s);
    staff.Channel = s;
    test::TTempoFields slow;
    slow.Tempo = 40;
    staff.Items.push_back(test::TempoRecord(song.Revision, slow));
    for (auto& item : test::MixedItems(song.Revision, 600, static_cast<unsigned>(s) + 1))
      if (const int type = item[0] | item[1] << 8; type != kTempoItem && type != kTempoVarianceItem)
        staff.Items.push_back(item);
    song.Staffs.push_back(staff);
  }
  test::WriteFile(path, test::WriteSong(song));
}

// Any signal that ends the tool while it renders takes the hidden half-made output with it,
// and the file it was to replace stays as it was; the tool ends as the signal ends it. SIGPIPE
// is not one of them: the tool ignores it and meets a closed pipe as a failed write.
TEST(RenderAudioCommandTest, AnEndingSignalLeavesNoHalfMadeOutput) {
  if (access("/usr/share/sounds/sf2/TimGM6mb.sf2", R_OK) != 0)
    GTEST_SKIP() << "TimGM6mb.sf2 is missing (Debian package timgm6mb-soundfont)";
  test::TTempDir dir;
  const std::string song = dir.File("long.qlc");
  WriteLongSong(song);
  std::filesystem::create_directory(dir.path() / "out");
  const std::string out = dir.File("out/song.wav");
  std::printf("%-6s %-10s %s\n", "signal", "ended by", "left in the folder");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM}) {
    std::ofstream(out) << "old";
    std::vector<std::string> argv = {QLPLAYER_CLI,  "render-audio",
                                     song,          out,
                                     "--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, QLPLAYER_CLI, &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The signal comes once the hidden output is there, and has had some of the song.
    bool rendering = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !rendering && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(5)))
      for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out"))
        rendering = rendering || (entry.path().filename().string().starts_with(".song.wav.") &&
                                  entry.file_size() > 0);
    EXPECT_TRUE(rendering) << strsignal(signal);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out"))
      left += entry.path().filename().string() + " ";
    std::printf("%-6s %-10s %s\n", sigabbrev_np(signal),
                WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : "exit", left.c_str());
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal) << ": exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(left, "song.wav ") << strsignal(signal);
    std::stringstream kept;
    kept << std::ifstream(out).rdbuf();
    EXPECT_EQ(kept.str(), "old") << strsignal(signal);
  }
}

}  // namespace
}  // namespace ql
