// The whole program on the offscreen platform, ended by a signal while it plays into the
// capture device: every note it started ends, as when its window is closed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace ql {
namespace {

using namespace std::chrono_literals;

// Item type codes of a tempo mark and a tempo change.
constexpr int kTempoItem = 6, kTempoVarianceItem = 14;

// Two staffs of plausible music at a slow, steady tempo: minutes of play.
void WriteLongSong(const std::string& path) {
  test::TSongSpec song;
  for (int s = 0; s < 2; ++s) {
    test::TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(s);
    staff.Channel = s;
    test::TTempoFields slow;
    slow.Tempo = 60;
    staff.Items.push_back(test::TempoRecord(song.Revision, slow));
    for (auto& item : test::MixedItems(song.Revision, 400, static_cast<unsigned>(s) + 1))
      if (const int type = item[0] | item[1] << 8; type != kTempoItem && type != kTempoVarianceItem)
        staff.Items.push_back(item);
    song.Staffs.push_back(staff);
  }
  test::WriteFile(path, test::WriteSong(song));
}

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
  WriteLongSong(song);
  std::printf("%-8s %6s %10s %12s\n", "signal", "exit", "note-ons", "left sounding");
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    std::remove(capture.c_str());
    std::vector<std::string> env = {
        "XDG_RUNTIME_DIR=" + dir.path().string(), "XDG_CONFIG_HOME=" + dir.path().string(),
        "QLMID_CAPTURE=" + capture, "QLMID_MAPPER=Capture", "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<std::string> argv = {QLPLAYER, song, "/play"};
    std::vector<char*> args, envs;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envs.push_back(e.data());
    envs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("player.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, QLPLAYER, &actions, nullptr, args.data(), envs.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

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
