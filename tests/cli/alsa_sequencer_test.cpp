// The ALSA sequencer as an output: devices says why there is none, and a song played to the
// kernel's virtual MIDI port (snd-virmidi) comes out of its raw MIDI device at the engine's
// times.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture_lines.h"
#include "note_records_writer.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql {
namespace {

constexpr int kNotes = 4;
constexpr double kOnsetToleranceMs = 20;

class AlsaSequencerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", Dir.path().c_str(), 1);
    unsetenv("QLMID_MAPPER");
    unsetenv("QLMID_CAPTURE");
    test::TSongSpec song;
    test::TStaffSpec staff;
    for (int n = 0; n < kNotes; ++n) {
      staff.Items.push_back(test::MusicNoteRecord(song.Revision, n, 0, 2));
      staff.Items.push_back(test::RestNoteRecord(song.Revision, test::TRestFields{}));
    }
    song.Staffs.push_back(staff);
    test::WriteFile(Song, test::WriteSong(song));
  }

  // Runs the tool with arguments; its output.
  std::string Run(const std::string& arguments, const std::string& environment = "") {
    const std::string out = Dir.File("out.txt");
    const int status = std::system(
        (environment + " " + QLPLAYER_CLI + " " + arguments + " >" + out + " 2>&1 </dev/null")
            .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
  }

  test::TTempDir Dir;
  std::string Song = Dir.File("song.qlc");
};

// Where the kernel offers no sequencer, devices says so in place of an empty list.
TEST_F(AlsaSequencerTest, DevicesSaysWhyThereIsNoSequencer) {
  const std::string listed = Run("devices");
  if (::access("/dev/snd/seq", F_OK) != 0) {
    EXPECT_NE(listed.find("no ALSA sequencer: /dev/snd/seq is not there"), std::string::npos)
        << listed;
  } else if (::access("/dev/snd/seq", R_OK | W_OK) == 0) {
    EXPECT_EQ(listed.find("no ALSA sequencer: /dev/snd/seq is not there"), std::string::npos)
        << listed;
  }
}

// Reads note ons from a raw MIDI device until stop, with running status undone.
std::vector<double> ReadNoteOns(int fd, const std::atomic<bool>& stop) {
  std::vector<double> ons;
  const auto start = std::chrono::steady_clock::now();
  unsigned status = 0;
  std::vector<unsigned char> data;
  while (!stop) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    unsigned char bytes[256];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (ssize_t i = 0; i < got; ++i) {
      const unsigned byte = bytes[i];
      if (byte >= 0xF8) continue;  // real-time bytes go between any others
      if (byte & 0x80) {
        status = byte;
        data.clear();
        continue;
      }
      data.push_back(static_cast<unsigned char>(byte));
      const std::size_t needed = (status & 0xE0) == 0xC0 ? 1 : 2;
      if (data.size() < needed) continue;
      if ((status & 0xF0) == 0x90 && data[1] > 0) ons.push_back(ms);
      data.clear();
    }
  }
  return ons;
}

// snd-virmidi's sequencer port passes what it is sent to its raw MIDI device, where the test
// reads it back.
TEST_F(AlsaSequencerTest, ASongPlayedToAVirtualMidiPortComesOutAtTheEnginesTimes) {
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
    GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing: load snd-seq)";
  const std::string listed = Run("devices");
  std::smatch port;
  if (!std::regex_search(listed, port, std::regex("\\n(\\d+)\\t[^\\n]*VirMIDI (\\d+)-(\\d+)")))
    GTEST_SKIP() << "no virtual MIDI port (load the kernel's snd-virmidi module):\n" << listed;
  const std::string raw = "/dev/snd/midiC" + port[2].str() + "D" + port[3].str();
  const int fd = open(raw.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << raw << " cannot be read";

  const std::string capture = Dir.File("capture.txt");
  Run("play " + Song, "QLMID_MAPPER=Capture QLMID_CAPTURE=" + capture);
  std::vector<double> expected;
  for (const auto& c : test::ReadCaptureFile(capture))
    if ((c.Status & 0xF0) == 0x90 && c.Data2 > 0)
      expected.push_back(static_cast<double>(c.Us) / 1000.0);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kNotes));

  std::atomic<bool> stop{false};
  std::vector<double> heard;
  std::thread reader([&] { heard = ReadNoteOns(fd, stop); });
  Run("play " + Song + " --device " + port[1].str());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop = true;
  reader.join();
  close(fd);
  ASSERT_EQ(heard.size(), expected.size());
  for (std::size_t i = 0; i < heard.size(); ++i)
    EXPECT_NEAR(heard[i] - heard[0], expected[i] - expected[0], kOnsetToleranceMs) << "note " << i;
}

}  // namespace
}  // namespace ql
