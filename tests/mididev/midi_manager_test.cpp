// The MIDI manager against the real engine library, loaded the way the player loads it.

#include "mididev/midi_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture_lines.h"
#include "mididev/notice_queue.h"
#include "mididev/port_check.h"
#include "recording_ui.h"
#include "session/play_session.h"
#include "temp_dir.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

// A library that is not there, and one that is there but is not the engine.
TEST(MidiManagerTest, WithoutTheLibraryShowsTheMessageAndEveryOperationFails) {
  for (const std::string path : {"/nonexistent/dir/libqlmid32b.so", "libz.so.1"}) {
    SCOPED_TRACE(path);
    test::TRecordingUi ui;
    TMidiSongEventBuf song(1);
    song.Allocate(1);
    song.Add(TMidiEvent::Tempo(0, 500000));
    song.Add(TMidiEvent::Message(0, 0x90, 60, 100));
    EXPECT_FALSE(TMidiManager(path).Loaded());
    EXPECT_TRUE(ui.Messages.empty());  // the manager tells no one; starting it as the player does
    {
      const auto started = StartMidiManager(path);
      TMidiManager& manager = *started;
      ASSERT_EQ(ui.Messages.size(), 1u);
      EXPECT_EQ(ui.Messages[0].Text,
                "Unable to load the MIDI utility library DLL!\n\nMIDI input and output functions "
                "will not function.");
      EXPECT_EQ(ui.Messages[0].Caption, "Error");
      EXPECT_FALSE(manager.Loaded());

      manager.ListMapperPort();
      EXPECT_EQ(manager.PortCount(), 0);
      EXPECT_EQ(manager.Devices().OutCount(), 0);
      manager.OpenPorts(true);
      EXPECT_FALSE(manager.PortsAreOpen());
      manager.CachePatches(song);
      manager.ResetPorts();
      TMidiNoticeQueue notices;
      EXPECT_FALSE(manager.Play(notices.Sink(), song));
      EXPECT_EQ(manager.LoadNextBlock(), 0);
      EXPECT_EQ(manager.IsPlaying(), 0);
      EXPECT_EQ(manager.SongPosition(), 0u);
      manager.Stop();
      manager.OpenPorts(false);
    }
    EXPECT_EQ(ui.Messages.size(), 1u);  // nothing more, not even at destruction
    EXPECT_EQ(ui.WaitCursorStarts, 0);
  }
}

class MidiManagerCaptureTest : public ::testing::Test {
 protected:
  std::vector<test::TCapturedMessage> Captured() const { return Capture.Lines(); }

  test::TTempDir Dir;
  test::TCaptureDevice Capture{Dir.path()};
  test::TRecordingUi Ui;
};

TEST_F(MidiManagerCaptureTest, ListsTheMapperAndOpensItOnlyWhenNeeded) {
  TMidiManager manager;
  ASSERT_TRUE(manager.Loaded());
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_EQ(manager.PortCount(), 0);  // nothing is listed before ListMapperPort
  manager.ListMapperPort();
  ASSERT_EQ(manager.PortCount(), 1);
  EXPECT_EQ(manager.PortName(0), "MIDI Mapper");
  TMidiOutCaps caps;
  bool captureListed = false;
  for (int id = 0; id < manager.Devices().OutCount(); ++id)
    captureListed =
        captureListed || (manager.Devices().OutCaps(id, caps) && caps.Name == "Capture");
  EXPECT_TRUE(captureListed);
  EXPECT_FALSE(manager.Devices().OutCaps(manager.Devices().OutCount(), caps));

  manager.ResetPorts();  // closed: nothing is sent
  EXPECT_EQ(Ui.WaitCursorStarts, 0);
  manager.OpenPorts(true);
  ASSERT_TRUE(manager.PortsAreOpen());
  const uint32_t handle = manager.PortHandle(0);
  ASSERT_NE(handle, 0u);
  manager.OpenPorts(true);  // already open: the same handle stays
  EXPECT_EQ(manager.PortHandle(0), handle);
  // Relisting while open reopens: a new handle on the same device.
  manager.ListMapperPort();
  EXPECT_TRUE(manager.PortsAreOpen());
  EXPECT_NE(manager.PortHandle(0), 0u);
  EXPECT_NE(manager.PortHandle(0), handle);
  manager.OpenPorts(false);
  EXPECT_EQ(manager.PortHandle(0), 0u);
  EXPECT_TRUE(Captured().empty());
}

TEST_F(MidiManagerCaptureTest, ResetPortsSendsTheWholeSilencingSequence) {
  TMidiManager manager;
  manager.ListMapperPort();
  manager.OpenPorts(true);
  manager.ResetPorts();
  EXPECT_EQ(Ui.WaitCursorStarts, 1);
  EXPECT_EQ(Ui.WaitCursorDepth, 0);
  manager.OpenPorts(false);

  std::vector<test::TCapturedMessage> expected;
  for (unsigned channel = 0; channel < 16; ++channel) {
    expected.push_back({0, 0, 0xB0 + channel, 64, 0});
    expected.push_back({0, 0, 0xB0 + channel, 7, 127});
    expected.push_back({0, 0, 0xB0 + channel, 10, 64});
    expected.push_back({0, 0, 0xE0 + channel, 0, 64});
    for (unsigned key = 0; key < 128; ++key) expected.push_back({0, 0, 0x80 + channel, key, 0});
  }
  const auto lines = Captured();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].Status, expected[i].Status) << "message " << i;
    ASSERT_EQ(lines[i].Data1, expected[i].Data1) << "message " << i;
    ASSERT_EQ(lines[i].Data2, expected[i].Data2) << "message " << i;
  }
}

// Notes every 2 ticks at 20 ms a quarter: a few thousand events in under half a second.
void BuildSong(TMidiSongEventBuf& song, int notes) {
  song.Add(TMidiEvent::Tempo(0, 20000));
  for (int i = 0; i < notes; ++i) {
    const auto key = static_cast<uint8_t>(40 + i % 40);
    song.Add(TMidiEvent::Message(2 * i, 0x90, key, 90));
    song.Add(TMidiEvent::Message(2 * i + 1, 0x80, key, 0));
  }
}

TEST_F(MidiManagerCaptureTest, HandsOverEveryBlockOnRequestAndEndsOnce) {
  TMidiSongEventBuf song(4);
  song.Allocate(4);
  BuildSong(song, 1300);  // 2601 events: three blocks
  ASSERT_EQ(song.LastUsed(), 2);
  TMidiManager manager;
  manager.ListMapperPort();
  manager.OpenPorts(true);
  manager.CachePatches(song);  // no device caches patches: nothing is sent, nothing is shown
  EXPECT_EQ(manager.LoadNextBlock(), 0);  // nothing plays yet
  TMidiNoticeQueue notices;
  ASSERT_TRUE(manager.Play(notices.Sink(), song));
  int requests = 0, ends = 0;
  std::vector<uint16_t> answers;
  uint32_t lastPosition = 0;
  bool monotonic = true;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ends == 0 && std::chrono::steady_clock::now() < deadline) {
    const uint32_t position = manager.SongPosition();
    monotonic = monotonic && position >= lastPosition;
    lastPosition = position;
    const auto code = notices.Wait(5ms);
    if (!code) continue;
    if (*code == kQLMidiSeqNextBlock) {
      ++requests;
      answers.push_back(manager.LoadNextBlock());
    } else if (*code == kQLMidiSeqEnded) {
      ++ends;
    }
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(requests, 2);  // blocks 1 and 2; the last, not full, asks for nothing
  EXPECT_EQ(answers, (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(manager.LoadNextBlock(), 1);  // everything has been handed over
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(manager.SongPosition(), 2 * 1300 - 1u);
  manager.Stop();
  EXPECT_EQ(manager.LoadNextBlock(), 0);
  manager.OpenPorts(false);

  const auto lines = Captured();
  int noteOns = 0;
  for (const auto& c : lines) noteOns += (c.Status & 0xF0) == 0x90 && c.Data2 > 0;
  EXPECT_EQ(noteOns, 1300);
  EXPECT_TRUE(test::NotesLeftOn(lines).empty());
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(MidiManagerCaptureTest, OneBlockSongAndNoListedPort) {
  TMidiSongEventBuf song(1);
  song.Allocate(1);
  BuildSong(song, 20);
  TMidiNoticeQueue notices;
  {
    // No port listed: Play still starts, with every handle zero, and nothing is sent.
    TMidiManager manager;
    manager.OpenPorts(true);
    ASSERT_TRUE(manager.Play(notices.Sink(), song));
    EXPECT_EQ(manager.LoadNextBlock(), 1);  // one block: all handed over at once
    EXPECT_EQ(notices.Wait(5s), std::optional<uint32_t>(kQLMidiSeqEnded));
    manager.Stop();
    manager.OpenPorts(false);
  }
  EXPECT_TRUE(Captured().empty());

  // An empty buffer is not played.
  TMidiSongEventBuf empty(1);
  TMidiManager manager;
  EXPECT_FALSE(manager.Play(notices.Sink(), empty));
}

TEST_F(MidiManagerCaptureTest, DestroyingWhilePlayingStopsAndLeavesNothingSounding) {
  TMidiSongEventBuf song(1);
  song.Allocate(1);
  song.Add(TMidiEvent::Tempo(0, 500000));
  song.Add(TMidiEvent::Message(0, 0x90, 60, 100));
  song.Add(TMidiEvent::Message(0, 0xB0, 64, 127));
  song.Add(TMidiEvent::Message(192 * 100, 0x80, 60, 0));  // far away
  TMidiNoticeQueue notices;
  {
    TMidiManager manager;
    manager.ListMapperPort();
    manager.OpenPorts(true);
    ASSERT_TRUE(manager.Play(notices.Sink(), song));
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (manager.SongPosition() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_NE(manager.IsPlaying(), 0);
  }
  const auto lines = Captured();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(test::NotesLeftOn(lines).empty());
  // The pedal is up again.
  bool pedalUp = false;
  for (const auto& c : lines)
    if (c.Status == 0xB0 && c.Data1 == 64) pedalUp = c.Data2 == 0;
  EXPECT_TRUE(pedalUp);
}

// The mapper is listed even when the device it plays to is gone, so that what the person
// hears of it is why it does not open, not that there is no device at all.
TEST_F(MidiManagerCaptureTest, AMapperWhoseDeviceIsGoneIsListedWithTheReason) {
  setenv("QLMID_MAPPER", "NoSuchDevice", 1);
  TMidiManager manager;
  manager.ListMapperPort();
  ASSERT_EQ(manager.PortCount(), 1);
  const std::string why =
      "The MIDI Mapper plays to \"NoSuchDevice\" (QLMID_MAPPER), and there is no such device.";
  EXPECT_EQ(manager.Devices().OutProblem(kMidiMapperId), why);
  manager.OpenPorts(true);
  EXPECT_EQ(manager.PortHandle(0), 0u);
  EXPECT_EQ(SilentPortsReason(manager), "The MIDI output \"MIDI Mapper\" cannot be opened: " + why);
  manager.OpenPorts(false);

  setenv("QLMID_MAPPER", "Capture", 1);
  EXPECT_EQ(manager.Devices().OutProblem(kMidiMapperId), "");
  manager.OpenPorts(true);
  EXPECT_EQ(SilentPortsReason(manager), "");
  manager.OpenPorts(false);
}

}  // namespace
}  // namespace ql
