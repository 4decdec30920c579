// The whole program on the offscreen platform, ended by a signal while it plays into the
// capture device: every note it started ends, as when its window is closed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mixed_items.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "support/capture_lines.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

int NoteOns(const std::vector<test::TCapturedMessage>& lines) {
  int count = 0;
  for (const auto& c : lines) count += (c.Status & 0xF0) == 0x90 && c.Data2 > 0;
  return count;
}

// The exit status of a process, or -1 when it did not end by itself within the time (it is
// killed then) or ended by a signal.
int ExitWithin(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowSignals, EachEndingSignalEndsEveryNoteAndTheProgram) {
  test::TTempDir dir;
  const std::string song = dir.File("long.qlc"), capture = dir.File("capture.txt");
  test::WriteSteadySong(song, 2, 400, 60);  // minutes of music
  std::printf("%-8s %6s %10s %12s\n", "signal", "exit", "note-ons", "left sounding");
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    std::remove(capture.c_str());
    const pid_t pid = test::SpawnProgram(
        {QLPLAYER, song, "/play"},
        {"XDG_RUNTIME_DIR=" + dir.path().string(), "XDG_CONFIG_HOME=" + dir.path().string(),
         "QLMID_CAPTURE=" + capture, "QLMID_MAPPER=Capture", "QT_QPA_PLATFORM=offscreen"},
        dir.File("player.log"));
    ASSERT_GT(pid, 0);

    bool playing = false;
    for (const auto until = std::chrono::steady_clock::now() + 20s;
         !playing && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms))
      playing = NoteOns(test::ReadCaptureFile(capture)) > 4;
    ASSERT_TRUE(playing) << strsignal(signal);
    kill(pid, signal);
    const int exit = ExitWithin(pid, 20s);
    const auto lines = test::ReadCaptureFile(capture);
    const auto left = test::NotesLeftOn(lines);
    std::printf("%-8s %6d %10d %12zu\n", sigabbrev_np(signal), exit, NoteOns(lines), left.size());
    EXPECT_EQ(exit, 128 + signal) << strsignal(signal);
    EXPECT_TRUE(left.empty()) << strsignal(signal) << ": " << left.size() << " notes left on";
  }
}

}  // namespace
}  // namespace ql
