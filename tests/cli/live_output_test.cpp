// The built-in synth's live output heard by real sound servers that the test starts itself:
// a song played by qlplayer-cli and by the window is recorded from the server and its
// onsets matched against the engine's own timing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture_lines.h"
#include "note_records_writer.h"
#include "song_writer.h"
#include "sound_server.h"
#include "temp_dir.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

constexpr int kNotes = 5;
// How far an onset may stray from the engine's time for it, once the start is lined up.
constexpr double kOnsetToleranceMs = 20;
// How far a test server's clock may run from the engine's.
constexpr double kClockDrift = 0.03;
// A note's release rings on after its note off; beyond this the recording must be quiet.
constexpr double kReleaseMs = 900;

struct TRun {
  int Exit = -1;
  std::string Err;
};

TRun RunShell(const std::string& command, const test::TTempDir& dir,
              const std::string& out = "/dev/null") {
  const std::string err = dir.File("err.txt");
  const int status = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
  std::stringstream text;
  text << std::ifstream(err).rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// Quarter notes each after a quarter rest: every onset follows a quiet spell.
void WriteSong(const std::string& path, int notes) {
  test::TSongSpec song;
  test::TStaffSpec staff;
  for (int n = 0; n < notes; ++n) {
    staff.Items.push_back(test::MusicNoteRecord(song.Revision, n - 2, 0, 2));
    staff.Items.push_back(test::RestNoteRecord(song.Revision, test::TRestFields{}));
  }
  song.Staffs.push_back(staff);
  test::WriteFile(path, test::WriteSong(song));
}

class LiveOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The servers, the player and its play lock all live in the test's own runtime dir.
    setenv("XDG_RUNTIME_DIR", Dir.path().c_str(), 1);
    setenv("HOME", Dir.path().c_str(), 1);
    unsetenv("QLMID_MAPPER");
    unsetenv("QLMID_CAPTURE");
    unsetenv("QLMID_AUDIO_DRIVER");
    unsetenv("PULSE_SERVER");
    unsetenv("PIPEWIRE_REMOTE");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // A JACK server of this test's own: parallel tests do not meet.
    setenv("JACK_DEFAULT_SERVER", ("ql-test-" + std::to_string(getpid())).c_str(), 1);
    chmod(Dir.path().c_str(), 0700);
    WriteSong(Song, kNotes);
  }

  // The engine's own note times for the song, from its capture device.
  std::vector<test::TCapturedMessage> CapturedNotes() {
    const std::string capture = Dir.File("capture.txt");
    const TRun run = RunShell(
        "QLMID_MAPPER=Capture QLMID_CAPTURE=" + capture + " " + QLPLAYER_CLI + " play " + Song,
        Dir);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    return test::ReadCaptureFile(capture);
  }

  static bool SinkListed() {
    return std::system("pactl list short sinks 2>/dev/null | grep -q '\\bql\\b'") == 0;
  }

  bool StartPulseAudio() {
    if (!test::HaveProgram("pulseaudio") || !test::HaveProgram("parec")) return false;
    // As root it runs with a warning: a per-user server in the test's own runtime dir.
    Server = std::make_unique<test::TChild>(
        std::vector<std::string>{"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                                 "--disallow-exit", "--use-pid-file=no",
                                 "--load=module-null-sink sink_name=ql rate=44100",
                                 "--load=module-native-protocol-unix", "--log-target=stderr"},
        "/dev/null", Dir.File("server.log"));
    return test::WaitFor(SinkListed);
  }

  // PipeWire as a desktop runs it: the server, WirePlumber to link streams to sinks (it needs
  // a session bus: one of the test's own) and the PulseAudio service, with a null sink made
  // through that service. Why it did not start is in why.
  bool StartPipeWire(std::string& why) {
    for (const char* program :
         {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "parec"})
      if (!test::HaveProgram(program)) {
        why = std::string(program) + " is missing";
        return false;
      }
    const std::string bus = Dir.File("bus");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    const std::string log = Dir.File("server.log");
    Helpers.push_back(std::make_unique<test::TChild>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:path=" + bus},
        "/dev/null", log));
    if (!test::WaitFor([&] { return std::filesystem::exists(bus); })) {
      why = "the session bus did not start";
      return false;
    }
    for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse"})
      Helpers.push_back(
          std::make_unique<test::TChild>(std::vector<std::string>{program}, "/dev/null", log));
    if (!test::WaitFor(
            [] { return std::system("pactl info 2>/dev/null | grep -q 'on PipeWire'") == 0; })) {
      why = "pipewire-pulse does not answer (see " + log + ")";
      return false;
    }
    // WirePlumber may still be starting: the sink is asked for until it is there.
    if (!test::WaitFor([] {
          if (SinkListed()) return true;
          (void)std::system(
              "pactl load-module module-null-sink sink_name=ql rate=44100 >/dev/null 2>&1");
          return SinkListed();
        }) ||
        std::system("pactl set-default-sink ql >/dev/null 2>&1") != 0) {
      why = "no null sink could be made";
      return false;
    }
    return true;
  }

  // A JACK server with the dummy driver at the recordings' rate; the recorder joins it. JACK
  // hands the synth a period at a time, so a note may sound up to a period late: the period
  // (256 frames, 5.8 ms) must stay well inside the onset tolerance.
  bool StartJack(std::string& why) {
    if (!test::HaveProgram("jackd")) {
      why = "jackd is missing";
      return false;
    }
    const std::string name = std::getenv("JACK_DEFAULT_SERVER");
    Server = std::make_unique<test::TChild>(
        std::vector<std::string>{"jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r",
                                 std::to_string(test::kRecordRate), "-p", "256"},
        "/dev/null", Dir.File("server.log"));
    const std::string uid = std::to_string(getuid());
    if (!test::WaitFor([&] {
          return std::filesystem::exists("/dev/shm/jack-" + uid + "/" + name + "/jack_0") ||
                 std::filesystem::exists("/dev/shm/jack_" + name + "_" + uid + "_0");
        })) {
      why = "jackd did not start (see " + Dir.File("server.log") + ")";
      return false;
    }
    Recorder = {JACK_RECORDER, kRawFile, "Quillor Player"};
    return true;
  }

  // Stands in the recorder's arguments for the file it writes; else it writes to stdout.
  static constexpr const char* kRawFile = "@RAW@";

  // Records the null sink's monitor (or the JACK client) while command runs, and a while
  // after.
  std::vector<int16_t> Record(const std::string& command, TRun& run) {
    const std::string raw = Dir.File("recording.raw");
    std::filesystem::remove(raw);
    std::vector<std::string> argv = Recorder;
    std::string out = raw;
    for (auto& arg : argv)
      if (arg == kRawFile) {
        arg = raw;
        out = "/dev/null";
      }
    // The recorder sends silence from the moment it is connected; a loaded machine may
    // refuse the first connection.
    const auto started = [&] {
      std::error_code ignored;
      return std::filesystem::file_size(raw, ignored) > 4410 && !ignored;
    };
    std::unique_ptr<test::TChild> recorder;
    for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
      recorder = std::make_unique<test::TChild>(argv, out, Dir.File("recorder.log"));
      test::WaitFor(started, 10s);
    }
    EXPECT_TRUE(started()) << "the recorder did not start";
    run = RunShell(command, Dir);
    std::this_thread::sleep_for(2s);
    // A recorder that died half way leaves a recording that looks silent.
    EXPECT_TRUE(recorder->Running()) << "the recorder ended before the song did";
    recorder->End(SIGINT);
    return test::ReadSamples(raw);
  }

  std::string Devices() {
    RunShell(std::string(QLPLAYER_CLI) + " devices", Dir, Dir.File("devices.txt"));
    std::stringstream listed;
    listed << std::ifstream(Dir.File("devices.txt")).rdbuf();
    return listed.str();
  }

  // The song from qlplayer-cli play and from the window, each recorded whole.
  void ExpectTheSongFromTheToolAndTheWindow(const std::vector<test::TCapturedMessage>& captured) {
    TRun run;
    const auto fromTool = Record(std::string(QLPLAYER_CLI) + " play " + Song, run);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    ExpectTheSong(fromTool, captured);
#ifdef QLPLAYER
    const auto fromWindow = Record(
        "QT_QPA_PLATFORM=offscreen " + std::string(QLPLAYER) + " " + Song + " /play /close", run);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    ExpectTheSong(fromWindow, captured);
#endif
  }

  // Sound, the song's onsets at the engine's times after the start, silence after the end.
  void ExpectTheSong(const std::vector<int16_t>& samples,
                     const std::vector<test::TCapturedMessage>& captured) {
    std::vector<double> noteOns;
    double lastOff = 0;
    for (const auto& c : captured) {
      if ((c.Status & 0xF0) == 0x90 && c.Data2 > 0)
        noteOns.push_back(static_cast<double>(c.Us) / 1000.0);
      if ((c.Status & 0xF0) == 0x80 || ((c.Status & 0xF0) == 0x90 && c.Data2 == 0))
        lastOff = static_cast<double>(c.Us) / 1000.0;
    }
    ASSERT_EQ(noteOns.size(), static_cast<std::size_t>(kNotes));
    const test::TRecordingShape shape = test::ShapeOf(samples);
    ASSERT_GT(shape.Peak, 300) << "the recording is silent";
    std::string told;
    for (const double onset : shape.OnsetsMs) told += " " + std::to_string(onset);
    for (const double on : noteOns) told += " on " + std::to_string(on);
    told += " last " + std::to_string(lastOff) + " peak " + std::to_string(shape.Peak);
    ASSERT_EQ(shape.OnsetsMs.size(), noteOns.size()) << told;
    // A server without a sound card keeps time by a timer of its own, which a loaded machine
    // slows by up to a percent or so: the recording's clock is lined up with the engine's at
    // both ends, and each note must then fall within the tolerance.
    const double rate = (shape.OnsetsMs.back() - shape.OnsetsMs[0]) / (noteOns.back() - noteOns[0]);
    EXPECT_NEAR(rate, 1.0, kClockDrift) << told;
    for (std::size_t i = 0; i < noteOns.size(); ++i)
      EXPECT_NEAR(shape.OnsetsMs[i] - shape.OnsetsMs[0], rate * (noteOns[i] - noteOns[0]),
                  kOnsetToleranceMs)
          << "note " << i;
    const double endMs = shape.OnsetsMs[0] + (lastOff - noteOns[0]);
    EXPECT_LT(shape.LastSoundMs, endMs + kReleaseMs) << "sound after the end";
    EXPECT_GT(1000.0 * static_cast<double>(samples.size()) / test::kRecordRate, endMs + kReleaseMs);
  }

  test::TTempDir Dir;
  std::string Song = Dir.File("song.qlc");
  std::unique_ptr<test::TChild> Server;
  std::vector<std::unique_ptr<test::TChild>> Helpers;  // what a server needs beside it
  std::vector<std::string> Recorder = {
      "parec",          "-d",           "ql.monitor",   "--raw",
      "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=5"};
};

TEST_F(LiveOutputTest, PulseAudioHearsTheSongFromTheToolAndTheWindow) {
  const auto captured = CapturedNotes();
  if (!StartPulseAudio())
    GTEST_SKIP() << "no PulseAudio server (install pulseaudio and "
                    "pulseaudio-utils; see scripts/setup.sh)";
  const std::string listed = Devices();
  EXPECT_NE(listed.find("audio: pulseaudio, 256 frames x 2 = 11.6 ms\n"), std::string::npos)
      << listed;
  ExpectTheSongFromTheToolAndTheWindow(captured);
}

TEST_F(LiveOutputTest, PipeWireHearsTheSongFromTheToolAndTheWindow) {
  const auto captured = CapturedNotes();
  std::string why;
  if (!StartPipeWire(why))
    GTEST_SKIP() << "no PipeWire server: " << why
                 << " (install pipewire, pipewire-pulse, wireplumber, dbus-daemon and "
                    "pulseaudio-utils; see scripts/setup.sh)";
  const std::string listed = Devices();
  EXPECT_NE(listed.find("audio: pipewire (its PulseAudio service), 256 frames x 2 = 11.6 ms\n"),
            std::string::npos)
      << listed;
  ExpectTheSongFromTheToolAndTheWindow(captured);
}

TEST_F(LiveOutputTest, JackHearsTheSongFromTheToolAndTheWindow) {
  const auto captured = CapturedNotes();
  std::string why;
  if (!StartJack(why))
    GTEST_SKIP() << "no JACK server: " << why << " (install jackd1; see scripts/setup.sh)";
  const std::string listed = Devices();
  EXPECT_NE(listed.find("audio: jack, the JACK server's buffer\n"), std::string::npos) << listed;
  ExpectTheSongFromTheToolAndTheWindow(captured);
}

TEST_F(LiveOutputTest, AServerThatGoesAwayStopsPlayingWithTheReasonAndComesBackSilent) {
  WriteSong(Song, 12);
  if (!StartPulseAudio()) GTEST_SKIP() << "no PulseAudio server (install pulseaudio)";
  const auto started = std::chrono::steady_clock::now();
  std::thread killer([&] {
    std::this_thread::sleep_for(2s);
    Server->End(SIGKILL);
  });
  const TRun run = RunShell(std::string(QLPLAYER_CLI) + " play " + Song, Dir);
  killer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s) << "the song played on to its end";
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("The sound output stopped: the pulseaudio server no longer takes sound."),
            std::string::npos)
      << run.Err;

  // Back again: nothing sounds of itself, and the next song plays whole.
  ASSERT_TRUE(StartPulseAudio());
  WriteSong(Song, kNotes);
  TRun idle;
  const auto quiet = Record("sleep 1", idle);
  EXPECT_LT(test::ShapeOf(quiet).Peak, 8);
  const auto captured = CapturedNotes();
  TRun again;
  const auto played = Record(std::string(QLPLAYER_CLI) + " play " + Song, again);
  EXPECT_EQ(again.Exit, 0) << again.Err;
  ExpectTheSong(played, captured);
}

// A staff on the second output port sounds through the built-in synth too, on channels of its
// own: it reaches the device with its port, and the server hears both staffs.
TEST_F(LiveOutputTest, ASecondPortsStaffSoundsThroughTheSameOutput) {
  test::TSongSpec song;
  for (int port = 0; port < 2; ++port) {
    test::TStaffSpec staff;
    staff.Device = port;
    staff.Program = port == 0 ? 0 : 73;  // piano, then a flute on the same channel number
    // Each note a second after the other port's, so that each follows a quiet spell.
    const auto rests = [&](int count) {
      for (int r = 0; r < count; ++r)
        staff.Items.push_back(test::RestNoteRecord(song.Revision, test::TRestFields{}));
    };
    if (port == 1) rests(4);
    for (int n = 0; n < 2; ++n) {
      staff.Items.push_back(test::MusicNoteRecord(song.Revision, n, 0, 2));
      rests(7);
    }
    song.Staffs.push_back(staff);
  }
  test::WriteFile(Song, test::WriteSong(song));
  const auto captured = CapturedNotes();
  int onsByPort[2] = {0, 0};
  for (const auto& c : captured)
    if ((c.Status & 0xF0) == 0x90 && c.Data2 > 0 && c.Port < 2) ++onsByPort[c.Port];
  EXPECT_EQ(onsByPort[0], 2);
  EXPECT_EQ(onsByPort[1], 2);

  if (!StartPulseAudio()) GTEST_SKIP() << "no PulseAudio server (install pulseaudio)";
  TRun run;
  const auto samples = Record(std::string(QLPLAYER_CLI) + " play " + Song, run);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  const test::TRecordingShape shape = test::ShapeOf(samples);
  ASSERT_GT(shape.Peak, 300);
  EXPECT_EQ(shape.OnsetsMs.size(), 4u) << "both staffs, each note after a quiet spell";
}

}  // namespace
}  // namespace ql
