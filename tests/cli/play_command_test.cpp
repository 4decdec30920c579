// qlplayer-cli play and devices, run as the real tool through the capture device.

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

#include "capture_lines.h"
#include "mixed_items.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "temp_dir.h"

extern char** environ;

namespace ql {
namespace {

using namespace std::chrono_literals;

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

TRun RunTool(const std::string& arguments, const std::string& env, const test::TTempDir& dir) {
  const std::string out = dir.File("out.txt"), err = dir.File("err.txt");
  const std::string command =
      env + " " + QLPLAYER_CLI + " " + arguments + " >" + out + " 2>" + err + " </dev/null";
  const int status = std::system(command.c_str());
  TRun run;
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream o, e;
  o << std::ifstream(out).rdbuf();
  e << std::ifstream(err).rdbuf();
  run.Out = o.str();
  run.Err = e.str();
  return run;
}

// Item type codes of a tempo mark and a tempo change.
constexpr int kTempoItem = 6, kTempoVarianceItem = 14;

// A song of several staffs of plausible music at a brisk tempo: thousands of events (several
// blocks) in a few seconds.
void WriteSong(const std::string& path, int staffs, int items, int tempo) {
  test::TSongSpec song;
  for (int s = 0; s < staffs; ++s) {
    test::TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(s);
    staff.Channel = s;
    test::TTempoFields fast;
    fast.Tempo = tempo;
    staff.Items.push_back(test::TempoRecord(song.Revision, fast));
    // The song keeps the one tempo: the mixed music's own tempo marks would slow it down.
    for (auto& item : test::MixedItems(song.Revision, items, static_cast<unsigned>(s) + 1))
      if (const int type = item[0] | item[1] << 8; type != kTempoItem && type != kTempoVarianceItem)
        staff.Items.push_back(item);
    song.Staffs.push_back(staff);
  }
  test::WriteFile(path, test::WriteSong(song));
}

// Note-ons (velocity above 0) in the `events` listing of a song.
int NoteOnsInSong(const std::string& path, const test::TTempDir& dir, int& events) {
  const TRun run = RunTool("events " + path, "", dir);
  std::istringstream in(run.Out);
  std::string line;
  int noteOns = 0;
  events = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    long time, kind, port, b4, b5, b6;
    if (std::sscanf(line.c_str(), "%ld %ld %ld %ld %ld %ld", &time, &kind, &port, &b4, &b5, &b6) !=
        6)
      continue;
    ++events;
    noteOns += kind == 0 && (b4 & 0xF0) == 0x90 && b6 > 0;
  }
  return noteOns;
}

int NoteOns(const std::vector<test::TCapturedMessage>& lines) {
  int count = 0;
  for (const auto& c : lines) count += (c.Status & 0xF0) == 0x90 && c.Data2 > 0;
  return count;
}

class PlayCommandTest : public ::testing::Test {
 protected:
  // The play lock is machine-wide: each test keeps its own, so that tests running side by
  // side do not see each other play.
  std::string LockEnv() const { return "XDG_RUNTIME_DIR=" + Dir.path().string(); }
  std::string CaptureEnv() const {
    return LockEnv() + " QLMID_CAPTURE=" + Capture + " QLMID_MAPPER=Capture";
  }
  // Starts the tool in the background with the capture device.
  pid_t Spawn(const std::vector<std::string>& arguments) const {
    std::vector<std::string> env = {LockEnv(), "QLMID_CAPTURE=" + Capture, "QLMID_MAPPER=Capture"};
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<std::string> argv = {QLPLAYER_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args, envs;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envs.push_back(e.data());
    envs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, QLPLAYER_CLI, &actions, nullptr, args.data(), envs.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // Waits until the capture file satisfies the condition (false after 10 s).
  template <typename F>
  bool WaitForCapture(F&& holds) const {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      if (holds(test::ReadCaptureFile(Capture))) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  static int ExitOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test::TTempDir Dir;
  std::string Capture = Dir.File("capture.txt");
  std::string Song = Dir.File("song.qlc");
};

TEST_F(PlayCommandTest, PlaysAManyBlockSongToTheEndWithNothingLeftOn) {
  WriteSong(Song, 16, 100, 1000);
  int events = 0;
  const int noteOns = NoteOnsInSong(Song, Dir, events);
  ASSERT_GT(events, 2 * 1024) << "the song must span at least three blocks";
  const TRun run = RunTool("play " + Song, CaptureEnv(), Dir);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");  // not a terminal: no elapsed-time line
  const auto lines = test::ReadCaptureFile(Capture);
  EXPECT_EQ(NoteOns(lines), noteOns);  // every block arrived
  EXPECT_TRUE(test::NotesLeftOn(lines).empty());
}

// Players started together race for the engine; exactly one wins and the rest are told it is
// in use (exit 1), however close together they start.
TEST_F(PlayCommandTest, OfPlayersStartedTogetherOnlyOnePlays) {
  WriteSong(Song, 2, 400, 60);  // minutes long
  std::vector<pid_t> players;
  for (int i = 0; i < 4; ++i) players.push_back(Spawn({"play", Song}));
  ASSERT_TRUE(WaitForCapture([](const auto& lines) { return NoteOns(lines) > 0; }));
  // The losers end as soon as they have lost; give them time to.
  int refused = 0;
  pid_t playing = -1;
  const auto until = std::chrono::steady_clock::now() + 5s;
  for (pid_t pid : players) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    if (waitpid(pid, &status, WNOHANG) == 0 || (!WIFEXITED(status) && !WIFSIGNALED(status))) {
      EXPECT_EQ(playing, -1) << "a second player plays";
      playing = pid;
    } else {
      refused += WIFEXITED(status) && WEXITSTATUS(status) == 1;
    }
  }
  EXPECT_EQ(refused, 3);
  ASSERT_NE(playing, -1);
  for (pid_t pid : players) {
    if (pid == playing || kill(pid, 0) != 0) continue;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  kill(playing, SIGTERM);
  EXPECT_EQ(ExitOf(playing), 143);
}

TEST_F(PlayCommandTest, CtrlCStopsSilencesAndRefusesASecondPlayer) {
  WriteSong(Song, 2, 400, 60);  // minutes long
  const pid_t first = Spawn({"play", Song});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForCapture([](const auto& lines) { return NoteOns(lines) > 0; }));

  const TRun second = RunTool("play " + Song, CaptureEnv(), Dir);
  EXPECT_EQ(second.Exit, 1);
  EXPECT_NE(second.Err.find("The MIDI player is currently in use by another program. The song "
                            "cannot be performed at this time."),
            std::string::npos)
      << second.Err;

  kill(first, SIGINT);
  EXPECT_EQ(ExitOf(first), 130);
  const auto lines = test::ReadCaptureFile(Capture);
  EXPECT_TRUE(test::NotesLeftOn(lines).empty());
  // The full silencing sequence closes the capture: the last channel's last note off.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Status, 0x8Fu);
  EXPECT_EQ(lines.back().Data1, 127u);
}

// Every signal that ends a play ends every note it started first, and the exit status says
// which signal it was.
TEST_F(PlayCommandTest, EachEndingSignalSilencesAndGivesItsExitStatus) {
  WriteSong(Song, 2, 400, 60);  // minutes long
  struct TCase {
    int Signal;
    int Exit;
  };
  for (const TCase& c : {TCase{SIGINT, 130}, TCase{SIGTERM, 143}, TCase{SIGHUP, 129}}) {
    std::remove(Capture.c_str());
    const pid_t player = Spawn({"play", Song});
    ASSERT_GT(player, 0);
    ASSERT_TRUE(WaitForCapture([](const auto& lines) { return NoteOns(lines) > 4; }))
        << strsignal(c.Signal);
    kill(player, c.Signal);
    EXPECT_EQ(ExitOf(player), c.Exit) << strsignal(c.Signal);
    const auto lines = test::ReadCaptureFile(Capture);
    EXPECT_TRUE(test::NotesLeftOn(lines).empty()) << strsignal(c.Signal);
  }
}

// A play lock that cannot be taken (a folder where its file goes) refuses the play with the
// reason, rather than play unguarded beside another program.
TEST_F(PlayCommandTest, APlayLockThatCannotBeTakenRefusesThePlay) {
  WriteSong(Song, 1, 12, 400);
  std::filesystem::create_directory(Dir.path() / "qlmid32b.lock");
  const TRun run = RunTool("play " + Song, CaptureEnv(), Dir);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("Play Not Possible: The MIDI player's lock file " + Dir.path().string() +
                         "/qlmid32b.lock cannot be used: Is a directory. The song "
                         "cannot be performed at this time."),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(NoteOns(test::ReadCaptureFile(Capture)), 0);
}

TEST_F(PlayCommandTest, RepeatStartsAgainFromTheBeginning) {
  WriteSong(Song, 1, 12, 400);  // well under a second
  const pid_t player = Spawn({"play", Song, "--repeat"});
  ASSERT_GT(player, 0);
  // Capture times count from each Play, so a later performance shows as a step back in time.
  const auto restarts = [](const std::vector<test::TCapturedMessage>& lines) {
    int count = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) count += lines[i].Us < lines[i - 1].Us;
    return count;
  };
  EXPECT_TRUE(WaitForCapture([&](const auto& lines) { return restarts(lines) >= 2; }));
  kill(player, SIGINT);
  EXPECT_EQ(ExitOf(player), 130);
  EXPECT_TRUE(test::NotesLeftOn(test::ReadCaptureFile(Capture)).empty());
}

TEST_F(PlayCommandTest, DevicesAndBadInput) {
  WriteSong(Song, 1, 12, 400);
  const TRun withCapture = RunTool("devices", LockEnv() + " QLMID_CAPTURE=" + Capture, Dir);
  EXPECT_EQ(withCapture.Exit, 0);
  EXPECT_NE(withCapture.Out.find("-1\tMIDI Mapper\n"), std::string::npos) << withCapture.Out;
  EXPECT_NE(withCapture.Out.find("\tCapture\n"), std::string::npos) << withCapture.Out;
  const TRun without = RunTool("devices", "env -u QLMID_CAPTURE", Dir);
  EXPECT_EQ(without.Exit, 0);
  EXPECT_EQ(without.Out.find("Capture"), std::string::npos) << without.Out;

  struct TCase {
    std::string Arguments;
    int Exit;
  };
  const TCase cases[] = {
      {"play", 2},
      {"play " + Song + " --device", 2},
      {"play " + Song + " " + Song, 2},
      {"play " + Song + " --bogus", 2},
      {"devices extra", 2},
      {"play " + Dir.File("missing.qlc"), 1},
      {"play " + Song + " --device 'No Such Device'", 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RunTool(c.Arguments, CaptureEnv(), Dir).Exit, c.Exit) << c.Arguments;
  EXPECT_TRUE(test::ReadCaptureFile(Capture).empty());

  // Naming the capture device itself plays through it: by its name in any case, or by the
  // id that `devices` prints beside it.
  const auto idAt = withCapture.Out.rfind('\n', withCapture.Out.find("\tCapture\n")) + 1;
  const std::string id = withCapture.Out.substr(idAt, withCapture.Out.find('\t', idAt) - idAt);
  for (const std::string& device : {std::string("Capture"), std::string("cAPTURE"), id}) {
    std::remove(Capture.c_str());
    EXPECT_EQ(RunTool("play " + Song + " --device " + device,
                      LockEnv() + " QLMID_CAPTURE=" + Capture, Dir)
                  .Exit,
              0)
        << device;
    EXPECT_GT(NoteOns(test::ReadCaptureFile(Capture)), 0) << device;
  }
}

// An output that cannot play is named with the reason, the same one in both commands.
TEST_F(PlayCommandTest, AnOutputThatCannotPlaySaysWhy) {
  WriteSong(Song, 1, 12, 400);
  const std::string mapperGone =
      "The MIDI Mapper plays to \"NoSuchDevice\" (QLMID_MAPPER), and there is no such device.";
  const std::string notSoundFont = Dir.File("not.sf2");
  test::WriteFile(notSoundFont, {'R', 'I', 'F', 'F'});
  struct TCase {
    std::string Env;
    std::string Listed;  // the mapper's line of `devices`
    std::string Said;    // what play says
  };
  const TCase cases[] = {
      {"QLMID_MAPPER=NoSuchDevice", "-1\tMIDI Mapper\t" + mapperGone + "\n",
       "qlplayer-cli play: The MIDI output \"MIDI Mapper\" cannot be opened: " + mapperGone + "\n"},
      {"env -u QLMID_MAPPER QLMID_SOUNDFONT=" + Dir.File("missing.sf2"),
       "-1\tMIDI Mapper\tThe SoundFont named by QLMID_SOUNDFONT cannot be read: " +
           Dir.File("missing.sf2") + "\n",
       "cannot be opened: The SoundFont named by QLMID_SOUNDFONT cannot be read: " +
           Dir.File("missing.sf2") + "\n"},
      // Known only when the synth tries to load it.
      {"env -u QLMID_MAPPER QLMID_SOUNDFONT=" + notSoundFont, "-1\tMIDI Mapper\n",
       "cannot be opened: The file is not a SoundFont: " + notSoundFont + "\n"},
  };
  for (const TCase& c : cases) {
    const std::string env = LockEnv() + " " + c.Env;
    const TRun devices = RunTool("devices", env, Dir);
    EXPECT_EQ(devices.Exit, 0) << c.Env;
    EXPECT_NE(devices.Out.find(c.Listed), std::string::npos) << c.Env << "\n" << devices.Out;
    const TRun play = RunTool("play " + Song, env, Dir);
    EXPECT_EQ(play.Exit, 1) << c.Env;
    EXPECT_NE(play.Err.find(c.Said), std::string::npos) << c.Env << "\n" << play.Err;
    EXPECT_EQ(play.Err.find("no MIDI output device"), std::string::npos) << play.Err;
  }
}

}  // namespace
}  // namespace ql
