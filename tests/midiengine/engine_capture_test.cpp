// Real-time plays through the capture device: what the engine sends, and when.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "midiengine/qlmid32b.h"
#include "perform/midi_buffer.h"
#include "temp_dir.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

// Plays songs through the engine in real time into a capture file, then reads that file back and
// compares its messages and times with a schedule worked out separately. The fixture points the
// engine's mapper at the capture device and binds an instance, and each playing test opens the
// mapper before it starts a song. Play receives only block 0; later blocks go in through Load,
// usually when a code in the inbox asks for one. The inbox is shared between the engine's callback
// and the test thread, so a mutex guards it. The last two tests check device listing and instance
// binding without the fixture.
struct TCaptured {
  long long Us;
  unsigned Port, Status, Data1, Data2;
};

// Reading stops at the first record without five numbers, so a cut-off last line is dropped, and a
// file that cannot be opened gives an empty vector.
std::vector<TCaptured> ReadCapture(const std::string& path) {
  std::vector<TCaptured> lines;
  std::ifstream in(path);
  TCaptured c{};
  while (in >> c.Us >> c.Port >> c.Status >> c.Data1 >> c.Data2) lines.push_back(c);
  return lines;
}

// The keys a device would still sound after these messages.
std::set<std::pair<unsigned, unsigned>> KeysLeftOn(const std::vector<TCaptured>& lines) {
  // Keys are held per channel and the port is ignored. As this is a set, one note-off clears a key
  // however many note-ons came before it: 0x91 40 80 adds {1, 40}, and either 0x81 40 or 0x91 40 0
  // removes it.
  std::set<std::pair<unsigned, unsigned>> on;
  for (const TCaptured& c : lines) {
    const unsigned type = c.Status & 0xF0, channel = c.Status & 0x0F;
    if (type == 0x90 && c.Data2 > 0) on.insert({channel, c.Data1});
    if (type == 0x80 || (type == 0x90 && c.Data2 == 0)) on.erase({channel, c.Data1});
  }
  return on;
}

// What the sink receives, for the test thread to act on as the player's window would.
struct TInbox {
  std::mutex Mutex;
  std::condition_variable Arrived;
  std::deque<uint32_t> Codes;
  // Static, so that it fits the plain function pointer in the sink; the inbox itself comes back
  // through the context pointer.
  static void Post(void* context, const char* message, uint32_t code) {
    auto* inbox = static_cast<TInbox*>(context);
    EXPECT_STREQ(message, "QLCMidiSeq");
    std::lock_guard guard(inbox->Mutex);
    inbox->Codes.push_back(code);
    inbox->Arrived.notify_all();
  }
  bool Next(uint32_t& code, std::chrono::milliseconds wait) {
    std::unique_lock guard(Mutex);
    // The predicate also covers codes queued before the wait began, so none is missed, and a wait
    // of 0 ms simply polls. On a timeout the caller's code is left unchanged.
    if (!Arrived.wait_for(guard, wait, [&] { return !Codes.empty(); })) return false;
    code = Codes.front();
    Codes.pop_front();
    return true;
  }
};

// The test song: a note every 4 ticks (off 2 ticks later), 60000 µs a quarter, then 90000 from
// tick 2200, and a pause of one quarter at tick 3201. Its schedule is written out here on its
// own, not taken from the engine's clock.
constexpr int kNotes = 1100;
constexpr int32_t kTempoTick = 2200;
constexpr int32_t kPauseTick = 3201;

// The tempo change and the pause are added before notes with earlier ticks, so the order of adding
// is not the order of time. With 1100 notes there are 2203 events, the last at tick 1099 * 4 + 2 =
// 4398. Notes end with a 0x90 of velocity 0, not with 0x80.
void BuildSong(TMidiSongEventBuf& song, int notes) {
  song.Add(TMidiEvent::Tempo(0, 60000));
  song.Add(TMidiEvent::Tempo(kTempoTick, 90000));
  song.Add(TMidiEvent::Pause(kPauseTick, 1));
  for (int i = 0; i < notes; ++i) {
    const auto key = static_cast<uint8_t>(48 + i % 36);
    song.Add(TMidiEvent::Message(i * 4, 0x90, key, 90));
    song.Add(TMidiEvent::Message(i * 4 + 2, 0x90, key, 0));
  }
}

// A quarter is 192 ticks. Tick 2200 falls at 687500 µs; tick 3202 is 1002 ticks later at the
// slower tempo, 469687 µs, plus 90000 for the pause, so 1247187. No note event falls on tick 3201
// itself, as they all have even ticks.
long long ExpectedUs(int32_t tick) {
  if (tick <= kTempoTick) return tick * 60000LL / 192;
  long long us = kTempoTick * 60000LL / 192 + (tick - kTempoTick) * 90000LL / 192;
  if (tick > kPauseTick) us += 90000;
  return us;
}

class EngineCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The play lock is machine-wide; tests running side by side must not see each other play.
    setenv("XDG_RUNTIME_DIR", Dir.path().c_str(), 1);
    setenv("QLMID_CAPTURE", Capture.c_str(), 1);
    setenv("QLMID_MAPPER", "Capture", 1);
    ASSERT_NE(AllocInst(&Inst), 0);
  }
  void TearDown() override {
    // Playing must end before the port it sends to is closed, and the instance must stay bound
    // until Stop has used it.
    Stop(&Inst);
    if (Handle != 0) QLmidiOutClose(Handle);
    DeallocInst(&Inst);
    unsetenv("QLMID_CAPTURE");
    unsetenv("QLMID_MAPPER");
  }
  void OpenMapper() {
    // The old capture goes first, so that a repeated attempt reads only its own messages.
    std::remove(Capture.c_str());
    if (Handle != 0) QLmidiOutClose(Handle);
    Handle = 0;
    ASSERT_EQ(QLmidiOutOpen(&Handle, -1), kQLMidiOk) << QLmidiLastError();
  }
  bool StartPlay(const TMidiSongEventBuf& song) {
    TQLPlayParams params;
    params.TimerPeriod = params.TimerResolution = 2;
    params.OutHandles[0] = Handle;
    return Play(&Inst, &Sink, &params, song.Block(0)) != 0;
  }

  test::TTempDir Dir;
  // Built from Dir, so it must stay declared after it; Sink below likewise points to Inbox.
  std::string Capture = Dir.File("capture.txt");
  TQLMidiInst Inst;
  uint32_t Handle = 0;
  TInbox Inbox;
  TQLNotifySink Sink{&Inbox, &TInbox::Post};
};

struct TPlayRecord {
  int NextBlockCodes = 0;
  int EndedCodes = 0;
  std::vector<uint32_t> Positions;
};

// Plays the song to its end as the manager would, feeding blocks on request.
TPlayRecord PlayToEnd(TQLMidiInst& inst, TInbox& inbox, const TMidiSongEventBuf& song) {
  TPlayRecord record;
  // Block 0 was already given to Play.
  int next = 1;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    record.Positions.push_back(GetSPP(&inst));
    uint32_t code = 0;
    if (!inbox.Next(code, 2ms)) continue;
    if (code == kQLMidiSeqNextBlock) {
      ++record.NextBlockCodes;
      // A request beyond the last block is counted but gets no answer, which is how the engine
      // learns that the song is over.
      if (next <= song.LastUsed()) {
        EXPECT_EQ(Load(&inst, song.Block(next++)), kQLMidiOk);
      }
    } else if (code == kQLMidiSeqEnded) {
      ++record.EndedCodes;
      break;
    }
  }
  record.Positions.push_back(GetSPP(&inst));
  // Nothing more may come after the end.
  uint32_t late = 0;
  // Keeps reading until 200 ms pass in silence, so a second end code or a late request shows up in
  // the counts.
  while (inbox.Next(late, 200ms))
    ++(late == kQLMidiSeqEnded ? record.EndedCodes : record.NextBlockCodes);
  return record;
}

TEST_F(EngineCaptureTest, PlaysAManyBlockSongOnTime) {
  TMidiSongEventBuf song(4);
  BuildSong(song, kNotes);
  ASSERT_EQ(song.LastUsed(), 2);  // three blocks, the last one partly filled

  std::vector<TMidiEvent> messages;
  // Tempo and pause events never reach a device, so only channel messages are expected in the
  // capture.
  for (int i = 0; i < song.Count(); ++i)
    if (song.EventAt(i).IsChannelMessage()) messages.push_back(song.EventAt(i));

  long long p99 = 0;
  // Timing depends on how busy the machine is, so it gets up to three tries; the order, content
  // and code counts must hold in every one of them.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    OpenMapper();
    ASSERT_TRUE(StartPlay(song));
    EXPECT_NE(IsPlaying(&Inst), 0);
    const TPlayRecord record = PlayToEnd(Inst, Inbox, song);
    EXPECT_EQ(IsPlaying(&Inst), 0);
    EXPECT_EQ(record.NextBlockCodes, 2);
    EXPECT_EQ(record.EndedCodes, 1);
    EXPECT_TRUE(std::is_sorted(record.Positions.begin(), record.Positions.end()));
    EXPECT_EQ(record.Positions.back(), static_cast<uint32_t>((kNotes - 1) * 4 + 2));

    const std::vector<TCaptured> lines = ReadCapture(Capture);
    ASSERT_EQ(lines.size(), messages.size());  // nothing left on, so no silencing at the end
    std::vector<long long> errors;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].Status, messages[i].Status()) << "message " << i;
      ASSERT_EQ(lines[i].Data1, messages[i].Data1()) << "message " << i;
      ASSERT_EQ(lines[i].Data2, messages[i].Data2()) << "message " << i;
      // Early and late messages count alike.
      errors.push_back(std::llabs(lines[i].Us - ExpectedUs(messages[i].Time)));
    }
    std::sort(errors.begin(), errors.end());
    // With 2200 errors, 0.99 picks index 2178, so the 21 largest may exceed the limit. The min
    // keeps the index in range when q is 1.
    const auto at = [&](double q) {
      return errors[std::min(errors.size() - 1,
                             static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
    };
    p99 = at(0.99);
    std::printf("timing error (µs), attempt %d: p50 %lld p99 %lld max %lld over %zu messages\n",
                attempt, at(0.5), p99, errors.back(), errors.size());
    if (p99 <= 2000) break;
  }
  EXPECT_LE(p99, 2000);
}

TEST_F(EngineCaptureTest, StopInTheMiddleLeavesNoNoteOn) {
  TMidiSongEventBuf song(4);
  BuildSong(song, kNotes);
  OpenMapper();
  // Hold a pedal down and a long note from the start, so the stop has something to end.
  TMidiSongEventBuf held(4);
  // The song uses keys 48 to 83 on channel 0, so nothing in it releases key 40 on channel 1 or
  // lifts the pedal; only the stop can.
  held.Add(TMidiEvent::Message(0, 0xB0, 64, 127));
  held.Add(TMidiEvent::Message(0, 0x91, 40, 80));
  for (int i = 0; i < song.Count(); ++i) held.Add(song.EventAt(i));
  ASSERT_TRUE(StartPlay(held));
  // Loaded ahead of any request, because nobody answers the inbox during the sleep. At 312.5 µs a
  // tick, 400 ms reaches about tick 1280.
  ASSERT_EQ(Load(&Inst, held.Block(1)), kQLMidiOk);
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(GetSPP(&Inst), 0u);
  EXPECT_EQ(Stop(&Inst), kQLMidiOk);
  EXPECT_EQ(IsPlaying(&Inst), 0);
  // A stop resets the position, whereas a song that ends by itself keeps its last tick.
  EXPECT_EQ(GetSPP(&Inst), 0u);

  const std::vector<TCaptured> lines = ReadCapture(Capture);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_TRUE(KeysLeftOn(lines).empty());
  // The stop's own messages come last; three places leave room for a song note that was sounding
  // too. The size check above keeps end() - 3 valid.
  EXPECT_TRUE(std::any_of(lines.end() - 3, lines.end(), [](const TCaptured& c) {
    return c.Status == 0xB0 && c.Data1 == 64 && c.Data2 == 0;
  })) << "the pedal was not lifted";
  // The play thread is gone: nothing more arrives.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadCapture(Capture).size(), lines.size());
  uint32_t code = 0;
  while (Inbox.Next(code, 0ms)) EXPECT_NE(code, kQLMidiSeqEnded) << "a stop is no end of song";
}

// A last block that is exactly full asks once more; the song still ends when no block comes.
TEST_F(EngineCaptureTest, EndsAfterAFullLastBlock) {
  TMidiSongEventBuf song(4);
  for (int i = 0; i < kMidiBlockEvents / 2; ++i) {
    song.Add(TMidiEvent::Message(i * 2, 0x90, 60, 90));
    song.Add(TMidiEvent::Message(i * 2 + 1, 0x80, 60, 0));
  }
  ASSERT_EQ(song.LastUsed(), 0);
  ASSERT_EQ(song.Block(0)->Count, kMidiBlockEvents);
  OpenMapper();
  ASSERT_TRUE(StartPlay(song));
  const TPlayRecord record = PlayToEnd(Inst, Inbox, song);
  EXPECT_EQ(record.NextBlockCodes, 1);
  EXPECT_EQ(record.EndedCodes, 1);
  EXPECT_EQ(ReadCapture(Capture).size(), static_cast<std::size_t>(kMidiBlockEvents));
}

TEST_F(EngineCaptureTest, ClosingAPortSilencesIt) {
  OpenMapper();
  // The status is in the lowest byte, then the two data bytes: 0x90, 0x3C = 60, 0x64 = 100.
  EXPECT_EQ(QLmidiOutShortMsg(Handle, 0x00643C90), kQLMidiOk);  // note on 60
  EXPECT_EQ(QLmidiOutShortMsg(Handle, 0x007F40B3), kQLMidiOk);  // pedal down, channel 4
  uint16_t id = 0;
  EXPECT_EQ(QLmidiOutGetID(Handle, &id), kQLMidiOk);
  EXPECT_EQ(id, 0xFFFF);  // opened as the mapper
  EXPECT_EQ(QLmidiOutClose(Handle), kQLMidiOk);
  EXPECT_EQ(QLmidiOutShortMsg(Handle, 0x00643C90), kQLMidiInvalidHandle);
  // Keeps TearDown from closing the handle a second time.
  Handle = 0;
  const std::vector<TCaptured> lines = ReadCapture(Capture);
  // Two messages sent and two added by the close: the note-off, then the pedal release. The
  // refused message leaves no line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(KeysLeftOn(lines).empty());
  EXPECT_EQ(lines[3].Status, 0xB3u);
  EXPECT_EQ(lines[3].Data2, 0u);
}

TEST(EngineDevicesTest, CaptureIsListedOnlyWhileNamed) {
  unsetenv("QLMID_CAPTURE");
  char name[32];
  const uint16_t without = QLmidiOutGetNumDevs();
  for (int16_t id = 0; id < static_cast<int16_t>(without); ++id) {
    ASSERT_EQ(QLmidiOutGetDevName(id, name, sizeof name), kQLMidiOk);
    EXPECT_STRNE(name, "Capture");
  }
  setenv("QLMID_CAPTURE", "/dev/null", 1);
  ASSERT_EQ(QLmidiOutGetNumDevs(), without + 1);
  ASSERT_EQ(QLmidiOutGetDevName(static_cast<int16_t>(without), name, sizeof name), kQLMidiOk);
  EXPECT_STREQ(name, "Capture");
  EXPECT_EQ(QLmidiOutGetDevName(static_cast<int16_t>(without + 1), name, sizeof name),
            kQLMidiBadDeviceId);

  unsetenv("QLMID_MAPPER");
  unsetenv("QLMID_CAPTURE");
}

TEST(EngineDevicesTest, AMapperWithoutItsDeviceIsListedAndSaysWhyItDoesNotOpen) {
  setenv("QLMID_MAPPER", "No Such Device", 1);
  char name[32];
  char problem[256];
  // Listed as always: the reason belongs to it, not to an absent mapper.
  ASSERT_EQ(QLmidiOutGetDevName(-1, name, sizeof name), kQLMidiOk);
  EXPECT_STREQ(name, "MIDI Mapper");
  ASSERT_EQ(QLmidiOutGetDevProblem(-1, problem, sizeof problem), kQLMidiOk);
  const std::string expected =
      "The MIDI Mapper plays to \"No Such Device\" (QLMID_MAPPER), and there is no such device.";
  EXPECT_EQ(problem, expected);
  uint32_t handle = 0;
  EXPECT_EQ(QLmidiOutOpen(&handle, -1), kQLMidiBadDeviceId);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(QLmidiLastError(), expected);

  setenv("QLMID_CAPTURE", "/dev/null", 1);
  setenv("QLMID_MAPPER", "Capture", 1);
  ASSERT_EQ(QLmidiOutGetDevProblem(-1, problem, sizeof problem), kQLMidiOk);
  EXPECT_STREQ(problem, "");
  EXPECT_EQ(
      QLmidiOutGetDevProblem(static_cast<int16_t>(QLmidiOutGetNumDevs()), problem, sizeof problem),
      kQLMidiBadDeviceId);
  unsetenv("QLMID_MAPPER");
  unsetenv("QLMID_CAPTURE");
}

TEST(EngineDevicesTest, TheSynthSaysWhichSoundFontItLacksAndTakesAChosenOne) {
  test::TTempDir dir;
  const std::string chosen = dir.File("chosen.sf2");
  char problem[512];
  unsetenv("QLMID_MAPPER");  // the mapper plays to the synth
  setenv("QLMID_SOUNDFONT", dir.File("missing.sf2").c_str(), 1);
  ASSERT_EQ(QLmidiOutGetDevProblem(0, problem, sizeof problem), kQLMidiOk);
  EXPECT_NE(std::string(problem).find("QLMID_SOUNDFONT cannot be read"), std::string::npos);

  // The environment wins over the program's choice; without it, the choice counts.
  ASSERT_EQ(QLmidiSetSoundFont(chosen.c_str()), kQLMidiOk);
  ASSERT_EQ(QLmidiOutGetDevProblem(-1, problem, sizeof problem), kQLMidiOk);
  EXPECT_NE(std::string(problem).find("QLMID_SOUNDFONT"), std::string::npos) << problem;
  unsetenv("QLMID_SOUNDFONT");
  ASSERT_EQ(QLmidiOutGetDevProblem(-1, problem, sizeof problem), kQLMidiOk);
  EXPECT_EQ(std::string(problem), "The chosen SoundFont cannot be read: " + chosen);

  // One that is there but is no SoundFont is found out when the synth opens.
  std::ofstream(chosen) << "not a SoundFont\n";
  ASSERT_EQ(QLmidiOutGetDevProblem(-1, problem, sizeof problem), kQLMidiOk);
  EXPECT_STREQ(problem, "");
  uint32_t handle = 0;
  EXPECT_EQ(QLmidiOutOpen(&handle, -1), kQLMidiBadDeviceId);
  EXPECT_EQ(QLmidiLastError(), "The file is not a SoundFont: " + chosen);
  QLmidiSetSoundFont(nullptr);
}

TEST(EngineInstanceTest, BindsOnlyAWellFormedInstance) {
  TQLMidiInst wrong;
  // AllocInst checks this field and returns 0 on a mismatch, as it does for a null pointer.
  wrong.Size = 35;
  EXPECT_EQ(AllocInst(&wrong), 0);
  EXPECT_EQ(AllocInst(nullptr), 0);
  TQLMidiInst unbound;  // never allocated: nothing plays through it
  TMidiSongEventBuf song(1);
  song.Add(TMidiEvent::Message(0, 0x90, 60, 90));
  TQLPlayParams params;
  EXPECT_EQ(Play(&unbound, nullptr, &params, song.Block(0)), 0);
  EXPECT_EQ(GetSPP(&unbound), 0u);
  // Input and recording are not part of a player.
  uint32_t in = 7;
  // The handle starts at 7, so the zero checked next proves that the failing call wrote to it.
  EXPECT_EQ(QLmidiInOpen(&unbound, &in, 0), kQLMidiBadDeviceId);
  EXPECT_EQ(in, 0u);
  EXPECT_EQ(SetRecording(&unbound, 1), kQLMidiNotAvailable);
  EXPECT_EQ(SetEcho(&unbound, 0, 0), kQLMidiOk);
}

}  // namespace
}  // namespace ql
