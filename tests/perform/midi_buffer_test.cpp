#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "midirecords/midi_event.h"
#include "perform/midi_buffer.h"

namespace ql {

// Internal linkage, so that another test file may print events its own way.
static void PrintTo(const TMidiEvent& e, std::ostream* os) {
  *os << "{time " << e.Time << " kind " << e.Kind() << " port " << e.Port() << " bytes "
      << int{e.Payload[0]} << ' ' << int{e.Payload[1]} << ' ' << int{e.Payload[2]} << '}';
}

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControl = 0xB0;
constexpr uint8_t kProgram = 0xC0;

TMidiEvent On(int32_t time, int key, int channel = 0, int velocity = 100, int port = 0) {
  return TMidiEvent::Message(time, static_cast<uint8_t>(kNoteOn | channel),
                             static_cast<uint8_t>(key), static_cast<uint8_t>(velocity), port);
}
TMidiEvent Off(int32_t time, int key, int channel = 0) {
  return TMidiEvent::Message(time, static_cast<uint8_t>(kNoteOff | channel),
                             static_cast<uint8_t>(key), 0);
}
TMidiEvent Control(int32_t time, int controller, int value, int channel = 0) {
  return TMidiEvent::Message(time, static_cast<uint8_t>(kControl | channel),
                             static_cast<uint8_t>(controller), static_cast<uint8_t>(value));
}
TMidiEvent Program(int32_t time, int program, int channel = 0, int port = 0) {
  return TMidiEvent::Message(time, static_cast<uint8_t>(kProgram | channel),
                             static_cast<uint8_t>(program), 0, port);
}

// What the buffer must hold: everything added, ordered by time and rank with ties in the
// order of addition, cut at what fits.
std::vector<TMidiEvent> Expected(std::vector<TMidiEvent> added, std::size_t capacity) {
  std::stable_sort(added.begin(), added.end(), [](const TMidiEvent& a, const TMidiEvent& b) {
    return MidiSortKey(a) < MidiSortKey(b);
  });
  if (added.size() > capacity) added.resize(capacity);
  return added;
}

// The blocks are what the engine sees, so check them as well as the flat view.
void ExpectHolds(const TMidiSongEventBuf& buffer, const std::vector<TMidiEvent>& expected) {
  ASSERT_EQ(buffer.Count(), static_cast<int>(expected.size()));
  const int lastUsed = buffer.LastUsed();
  ASSERT_EQ(lastUsed, expected.empty() ? -1 : (static_cast<int>(expected.size()) - 1) / 1024);
  std::size_t next = 0;
  for (int b = 0; b <= lastUsed; ++b) {
    const TSingleMidiBuf* block = buffer.Block(b);
    ASSERT_NE(block, nullptr);
    if (b < lastUsed) {
      ASSERT_EQ(block->Count, kMidiBlockEvents) << "block " << b;
    }
    for (int i = 0; i < block->Count; ++i, ++next)
      ASSERT_EQ(block->Events[i], expected[next]) << "event " << next;
  }
  EXPECT_EQ(next, expected.size());
}

TEST(MidiEvent, RecordsHoldTheBytesTheEngineReads) {
  struct TCase {
    TMidiEvent Event;
    std::array<uint8_t, 8> Bytes;
  };
  const TCase cases[] = {
      // The port is kept to three bits.
      {TMidiEvent::Message(0x01020304, 0x93, 60, 100, 9), {4, 3, 2, 1, 0x93, 60, 100, 0x01}},
      {TMidiEvent::Tempo(-1, 500000), {0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0xA1, 0x07, 0x10}},
      {TMidiEvent::TimeSignature(192, 6, 3), {192, 0, 0, 0, 6, 3, 0, 0x20}},
      {TMidiEvent::KeySignature(0, -3, true), {0, 0, 0, 0, 0xFD, 0xFF, 1, 0x30}},
      {TMidiEvent::Pause(0, 0x1234), {0, 0, 0, 0, 0x34, 0x12, 0, 0x40}},
  };
  for (const TCase& c : cases) {
    std::array<uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &c.Event, sizeof c.Event);
    EXPECT_EQ(bytes, c.Bytes) << testing::PrintToString(c.Event);
  }
  EXPECT_EQ(TMidiEvent::KeySignature(0, -3, true).KeySharps(), -3);
  EXPECT_EQ(TMidiEvent::Tempo(0, 500000).TempoMicroseconds(), 500000u);
  EXPECT_EQ(TMidiEvent::Pause(0, 0xBEEF).PauseValue(), 0xBEEF);
}

TEST(MidiEvent, RankOrdersTheEventsOfOneInstant) {
  const std::pair<TMidiEvent, int> cases[] = {
      {Off(0, 60), kRankNoteEnd},
      {On(0, 60, 0, 0), kRankNoteEnd},
      {Control(0, 64, 0), kRankPedalUp},
      {Control(0, 64, 64), kRankPedalUp},
      {Control(0, 64, 65), kRankPedalDown},
      {Control(0, 7, 127), kRankOther},
      {Program(0, 5), kRankOther},
      {TMidiEvent::Tempo(0, 0x649190), kRankOther},  // payload shaped like a note on
      {TMidiEvent::Pause(0, 1), kRankOther},
      {On(0, 60, 0, 1), kRankNoteStart},
  };
  for (const auto& [event, rank] : cases)
    EXPECT_EQ(event.SortRank(), rank) << testing::PrintToString(event);
}

TEST(MidiSongEventBuf, EventsOfOneTimeGoByRankThenByOrderOfAddition) {
  for (const bool onFirst : {false, true}) {
    TMidiSongEventBuf buffer(16);
    if (onFirst) buffer.Add(On(100, 60));
    buffer.Add(Control(100, 64, 127));
    buffer.Add(Control(100, 7, 1));
    buffer.AddTempo(100, 120);
    buffer.Add(Control(100, 64, 0));
    buffer.Add(Off(100, 60));
    buffer.Add(On(100, 62, 0, 0));
    buffer.Add(Control(100, 7, 2));
    if (!onFirst) buffer.Add(On(100, 60));
    buffer.Add(Off(99, 62));
    ExpectHolds(buffer, {Off(99, 62), Off(100, 60), On(100, 62, 0, 0), Control(100, 64, 0),
                         Control(100, 7, 1), TMidiEvent::Tempo(100, 500000), Control(100, 7, 2),
                         Control(100, 64, 127), On(100, 60)});
  }
}

TEST(MidiSongEventBuf, TheEventAfterAFullBlockStartsTheNextOne) {
  TMidiSongEventBuf buffer(16);
  EXPECT_TRUE(buffer.IsEmpty());
  std::vector<TMidiEvent> added;
  for (int i = 0; i < 1025; ++i) added.push_back(On(i, 60));
  for (const TMidiEvent& e : added) buffer.Add(e);
  EXPECT_FALSE(buffer.IsEmpty());
  EXPECT_EQ(buffer.LastUsed(), 1);
  EXPECT_EQ(buffer.Block(0)->Count, 1024);
  EXPECT_EQ(buffer.Block(1)->Count, 1);
  ExpectHolds(buffer, added);
  EXPECT_FALSE(buffer.Overflowed());
}

// Events of equal time and rank that straddle a block boundary, tagged by key. An early
// event pushes one event out of each full block into the next; the pushed event came
// before everything in the next block and must stay ahead of its equals there.
TEST(MidiSongEventBuf, AnEarlyEventMovesLaterOnesUpAndKeepsEqualOnesInOrder) {
  TMidiSongEventBuf buffer(16);
  std::vector<TMidiEvent> added;
  for (int i = 0; i < 1022; ++i) added.push_back(Control(i, 7, 0));
  for (int tag = 0; tag < 4; ++tag) added.push_back(On(5000, tag));
  for (int i = 0; i < 1022; ++i) added.push_back(Control(6000 + i, 7, 0));
  added.push_back(Control(9000, 7, 0));  // a third block, so the last block is not involved
  for (const TMidiEvent& e : added) buffer.Add(e);
  ASSERT_EQ(buffer.LastUsed(), 2);

  for (const TMidiEvent& e : {On(1, 100), On(5000, 4), Control(5999, 7, 1)}) {
    buffer.Add(e);
    added.push_back(e);
  }
  ExpectHolds(buffer, Expected(added, kMidiMaxEvents));
  EXPECT_EQ(buffer.EventAt(1023), On(5000, 0));
  EXPECT_EQ(buffer.EventAt(1027), On(5000, 4));
}

TEST(MidiSongEventBuf, InsertingIntoAFullLastBlockOpensTheNext) {
  TMidiSongEventBuf buffer(0);
  ASSERT_EQ(buffer.Allocate(3), 3);
  std::vector<TMidiEvent> added;
  for (int i = 0; i < 2048; ++i) added.push_back(Control(2 * i, 7, 0));
  for (const TMidiEvent& e : added) buffer.Add(e);
  buffer.Add(Control(3001, 7, 1));
  added.push_back(Control(3001, 7, 1));
  ExpectHolds(buffer, Expected(added, kMidiMaxEvents));
  EXPECT_EQ(buffer.Block(2)->Count, 1);
}

TEST(MidiSongEventBuf, OneBlockWithoutGrowthKeepsTheEarliestEvents) {
  // The 1025th event: before all, among them, after all, and equal to the last one.
  for (const TMidiEvent& late : {On(-5, 1), On(5005, 1), On(20000, 1), On(10230, 1)}) {
    TMidiSongEventBuf buffer(0);
    ASSERT_EQ(buffer.Allocate(1), 1);
    std::vector<TMidiEvent> added;
    for (int i = 0; i < 1024; ++i) added.push_back(On(10 * i, 60));
    for (const TMidiEvent& e : added) buffer.Add(e);
    EXPECT_FALSE(buffer.Overflowed());
    buffer.Add(late);
    added.push_back(late);
    EXPECT_TRUE(buffer.Overflowed());
    ExpectHolds(buffer, Expected(added, 1024));
    EXPECT_EQ(buffer.LastAllocated(), 0);
  }
}

TEST(MidiSongEventBuf, GrowsByItsStepUpToTheLastBlock) {
  TMidiSongEventBuf track(5);
  ASSERT_EQ(track.Allocate(1), 1);
  for (int i = 0; i < 1025; ++i) track.Add(On(i, 60));
  EXPECT_EQ(track.LastAllocated(), 5);

  // Nothing allocated: the first event brings the first step.
  TMidiSongEventBuf song(16);
  EXPECT_EQ(song.LastAllocated(), -1);
  EXPECT_EQ(song.Block(0), nullptr);
  song.Add(On(0, 60));
  EXPECT_EQ(song.LastAllocated(), 15);

  EXPECT_EQ(song.Allocate(2000), kMidiMaxBlocks);
  EXPECT_EQ(song.Allocate(-3), 0);
  EXPECT_TRUE(song.IsEmpty());

  TMidiSongEventBuf none(0);
  none.Add(On(0, 60));
  EXPECT_TRUE(none.Overflowed());
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.Count(), 0);
}

// The full song buffer: 1024 blocks and not one more, whether the surplus comes at the
// end, among the events, or before them all.
TEST(MidiSongEventBuf, AFullSongBufferLosesTheLatestEvents) {
  TMidiSongEventBuf buffer(16);
  ASSERT_EQ(buffer.Allocate(16), 16);
  for (int i = 0; i < kMidiMaxEvents; ++i) buffer.Add(Control(2 * i, 7, 0));
  EXPECT_FALSE(buffer.Overflowed());
  buffer.Add(Control(2 * kMidiMaxEvents, 7, 1));
  EXPECT_TRUE(buffer.Overflowed());
  buffer.Add(Control(1001, 7, 2));
  buffer.Add(Control(-1, 7, 3));

  EXPECT_EQ(buffer.LastAllocated(), kMidiMaxBlocks - 1);
  EXPECT_EQ(buffer.LastUsed(), kMidiMaxBlocks - 1);
  ASSERT_EQ(buffer.Count(), kMidiMaxEvents);
  EXPECT_EQ(buffer.EventAt(0), Control(-1, 7, 3));
  EXPECT_EQ(buffer.EventAt(502), Control(1001, 7, 2));
  EXPECT_EQ(buffer.EventAt(kMidiMaxEvents - 1), Control(2 * (kMidiMaxEvents - 3), 7, 0));
  for (int b = 0; b < kMidiMaxBlocks; ++b) ASSERT_EQ(buffer.Block(b)->Count, kMidiBlockEvents);

  // Falling times: every event belongs before the last block, and what overflows is the
  // latest in time, here the first added.
  buffer.Reset();
  const int surplus = 5000;
  for (int i = 0; i < kMidiMaxEvents + surplus; ++i) buffer.Add(Control(kMidiMaxEvents - i, 7, 0));
  EXPECT_TRUE(buffer.Overflowed());
  ASSERT_EQ(buffer.Count(), kMidiMaxEvents);
  EXPECT_EQ(buffer.EventAt(0).Time, -surplus + 1);
  EXPECT_EQ(buffer.EventAt(kMidiMaxEvents - 1).Time, kMidiMaxEvents - surplus);
  for (int b = 0; b < kMidiMaxBlocks; ++b) ASSERT_EQ(buffer.Block(b)->Count, kMidiBlockEvents);
}

TEST(MidiSongEventBuf, ResetEmptiesTheBlocksAndKeepsThem) {
  TMidiSongEventBuf grown(5);
  ASSERT_EQ(grown.Allocate(1), 1);
  for (int i = 0; i < 3000; ++i) grown.Add(On(3000 - i, 60));  // late ones still unsorted
  ASSERT_EQ(grown.LastAllocated(), 5);
  grown.Reset();
  EXPECT_EQ(grown.LastAllocated(), 5);
  for (int b = 0; b <= 5; ++b) EXPECT_EQ(grown.Block(b)->Count, 0);
  EXPECT_TRUE(grown.IsEmpty());
  EXPECT_EQ(grown.Count(), 0);
  grown.Add(On(7, 61));
  ExpectHolds(grown, {On(7, 61)});

  TMidiSongEventBuf full(0);
  ASSERT_EQ(full.Allocate(2), 2);
  for (int i = 0; i < 2100; ++i) full.Add(On(2100 - i, 60));
  ASSERT_TRUE(full.Overflowed());
  full.Reset();
  EXPECT_FALSE(full.Overflowed());
  EXPECT_EQ(full.Count(), 0);
}

TMidiEvent End(int32_t time, int key, int channel = 0, int port = 0) {
  return On(time, key, channel, 0, port);
}
TMidiEvent PedalUp(int32_t time, int channel = 0) {
  return Control(time, kSustainController, 0, channel);
}

// A buffer of one block that overflowed: the opening events, then volume changes at
// 1000, 1001, ... to fill it, then the closing ones, all in time order.
struct TCutCase {
  const char* Name;
  int Fillers;
  std::vector<TMidiEvent> Opening;
  std::vector<TMidiEvent> Closing;
  int Kept;  // of the events that fit, from the first
  std::vector<TMidiEvent> Ends;
};

TEST(MidiSongEventBuf, EndingCutNotesMovesTheCutToWhereEveryKeyAndPedalCanEnd) {
  const TCutCase cases[] = {
      // Two keys held from the start: room for their ends takes the last two slots,
      // and the ends go at the first time dropped.
      {"keys held across the cut",
       1100,
       {On(0, 60), On(0, 64, 1)},
       {},
       1022,
       {End(2020, 60), End(2020, 64, 1)}},
      {"a pedal down and a key on another port",
       1100,
       {Control(0, kSustainController, 127, 2), On(0, 48, 0, 90, 3)},
       {},
       1022,
       {End(2020, 48, 0, 3), PedalUp(2020, 2)}},
      // Notes that start at the very moment of the cut would sound for no time: that
      // moment goes, and nothing is left to end.
      {"a chord struck where the buffer filled",
       1022,
       {},
       {On(2022, 60), On(2022, 64), On(2022, 67)},
       1022,
       {}},
      {"everything ended before the cut", 1100, {On(0, 60), Off(5, 60)}, {}, 1024, {}},
  };
  for (const TCutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMidiSongEventBuf buffer(0);
    ASSERT_EQ(buffer.Allocate(1), 1);
    std::vector<TMidiEvent> added = c.Opening;
    for (int i = 0; i < c.Fillers; ++i) added.push_back(Control(1000 + i, 7, 100));
    added.insert(added.end(), c.Closing.begin(), c.Closing.end());
    for (const TMidiEvent& e : added) buffer.Add(e);
    ASSERT_TRUE(buffer.Overflowed());
    const std::vector<TMidiEvent> before = Expected(added, 1024);

    buffer.EndCutNotes();
    std::vector<TMidiEvent> expected(before.begin(), before.begin() + c.Kept);
    expected.insert(expected.end(), c.Ends.begin(), c.Ends.end());
    ExpectHolds(buffer, expected);
    EXPECT_TRUE(buffer.Overflowed());
  }
}

TEST(MidiSongEventBuf, EndingCutNotesUsesRoomLeftAfterTheLastEvent) {
  TMidiSongEventBuf buffer(0);
  ASSERT_EQ(buffer.Allocate(1), 1);
  buffer.Add(On(0, 60));
  buffer.Add(Control(0, kSustainController, 100));
  buffer.Add(On(10, 62));
  buffer.MarkOverflowed();  // as a merge does for tracks it left out
  buffer.EndCutNotes();
  ExpectHolds(buffer, {Control(0, kSustainController, 100), On(0, 60), On(10, 62), End(11, 60),
                       End(11, 62), PedalUp(11)});

  // Nothing sounds: nothing is cut, even at the very end of time.
  const std::vector<TMidiEvent> ended = {On(0, 60), Off(5, 60), Control(INT32_MAX, 7, 100)};
  buffer.Reset();
  for (const TMidiEvent& e : ended) buffer.Add(e);
  buffer.MarkOverflowed();
  buffer.EndCutNotes();
  ExpectHolds(buffer, ended);
}

TEST(MidiSongEventBuf, MovingABufferTakesItsEventsAlong) {
  TMidiSongEventBuf source(16);
  for (int i = 0; i < 1500; ++i) source.Add(On(1500 - i, 60));
  TMidiSongEventBuf moved(std::move(source));
  EXPECT_EQ(moved.Count(), 1500);
  EXPECT_EQ(moved.EventAt(0).Time, 1);
  EXPECT_TRUE(source.IsEmpty());  // NOLINT(bugprone-use-after-move): a defined empty state
  EXPECT_EQ(source.Count(), 0);
  source.Add(On(3, 60));  // grows afresh
  EXPECT_EQ(source.Count(), 1);
}

TEST(MidiSongEventBuf, AddersBuildTheirKinds) {
  TMidiSongEventBuf buffer(16);
  for (const int bpm : {0, 1, 2, 3, 4, -7}) buffer.AddTempo(0, bpm);
  buffer.AddTempo(1, 120);
  buffer.AddTempo(1, 7);
  buffer.AddTimeSignature(2, 6, 3);
  buffer.AddKeySignature(3, -2, true);
  buffer.AddPause(4, 300);
  ASSERT_EQ(buffer.Count(), 11);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer.EventAt(i), TMidiEvent::Tempo(0, 15000000));
  EXPECT_EQ(buffer.EventAt(6).TempoMicroseconds(), 500000u);
  EXPECT_EQ(buffer.EventAt(7).TempoMicroseconds(), 8571428u);
  EXPECT_EQ(buffer.EventAt(8), TMidiEvent::TimeSignature(2, 6, 3));
  EXPECT_EQ(buffer.EventAt(9), TMidiEvent::KeySignature(3, -2, true));
  EXPECT_EQ(buffer.EventAt(10), TMidiEvent::Pause(4, 300));
  EXPECT_EQ(buffer.EventAt(11), TMidiEvent{});
  EXPECT_EQ(buffer.EventAt(-1), TMidiEvent{});
}

// A small song for the queries: a chord on channel 0, two notes on channel 1, a legato
// line on channel 4, drums on channel 9 of two ports, and events that only look like notes.
class MidiBufferQueries : public testing::Test {
 protected:
  void SetUp() override {
    const TMidiEvent events[] = {
        Program(0, 5, 0),
        On(0, 60, 0),
        On(0, 64, 0),
        On(0, 67, 0),
        Off(192, 60, 0),
        Off(192, 64, 0),
        Off(192, 67, 0),
        On(0, 40, 1),
        Off(96, 40, 1),
        On(96, 90, 1),
        Off(200, 90, 1),
        Control(0, 7, 100, 3),
        On(0, 50, 4),
        On(192, 80, 4),  // struck when 50 ends: not a chord
        Off(192, 50, 4),
        Off(400, 80, 4),
        On(0, 36, 9),
        On(96, 38, 9),
        Program(0, 10, 2, 1),
        On(0, 42, 9, 100, 1),
        // A tempo whose bytes read as a note on of key 127 on channel 0.
        TMidiEvent::Tempo(0, 0x647F90),
        // A malformed program change and key: no table has room for them.
        Program(10, 200, 0),
        On(10, 200, 9),
    };
    for (const TMidiEvent& e : events) Buffer.Add(e);
  }

  TMidiSongEventBuf Buffer{16};
};

TEST_F(MidiBufferQueries, ChannelsUsedByType) {
  const unsigned notes = 1u << kMidiNoteOff | 1u << kMidiNoteOn;
  EXPECT_EQ(Buffer.ChannelsUsed(notes), 1u << 0 | 1u << 1 | 1u << 4 | 1u << 9);
  EXPECT_EQ(Buffer.ChannelsUsed(1u << kMidiProgramChange), 1u << 0 | 1u << 2);
  EXPECT_EQ(Buffer.ChannelsUsed(1u << kMidiController), 1u << 3);
  EXPECT_EQ(Buffer.ChannelsUsed(0), 0u);
  EXPECT_EQ(TMidiSongEventBuf(16).ChannelsUsed(0xFF), 0u);
}

TEST_F(MidiBufferQueries, KeyExtremes) {
  EXPECT_EQ(Buffer.KeyExtreme(true, 1u << 0), 67);
  EXPECT_EQ(Buffer.KeyExtreme(false, 1u << 0), 60);
  EXPECT_EQ(Buffer.KeyExtreme(false, 1u << 0 | 1u << 1), 40);
  EXPECT_EQ(Buffer.KeyExtreme(true, 1u << 1 | 1u << 4), 90);
  // No note on those channels: the starting values.
  EXPECT_EQ(Buffer.KeyExtreme(true, 1u << 15), 0);
  EXPECT_EQ(Buffer.KeyExtreme(false, 1u << 15), 127);
}

TEST_F(MidiBufferQueries, WidestChordCountsKeysHeldTogether) {
  EXPECT_EQ(Buffer.WidestChord(1u << 0), 7);
  EXPECT_EQ(Buffer.WidestChord(1u << 0 | 1u << 1), 30);  // 90 struck while 60 is held
  EXPECT_EQ(Buffer.WidestChord(1u << 1), 0);
  EXPECT_EQ(Buffer.WidestChord(1u << 4), 0);
  EXPECT_EQ(Buffer.WidestChord(1u << 9), 6);  // 36 and 42 on either port
  EXPECT_EQ(Buffer.WidestChord(0), 0);
}

TEST_F(MidiBufferQueries, PatchUsageOfOnePort) {
  std::array<uint16_t, kMidiKeys> patches;
  std::array<uint16_t, kMidiKeys> keys;
  patches.fill(0xFFFF);
  keys.fill(0xFFFF);
  Buffer.PatchUsage(0, 0x200, patches, keys);
  std::array<uint16_t, kMidiKeys> wantPatches{};
  std::array<uint16_t, kMidiKeys> wantKeys{};
  wantPatches[5] = 1u << 0;
  wantKeys[36] = 0x200;
  wantKeys[38] = 0x200;
  EXPECT_EQ(patches, wantPatches);
  EXPECT_EQ(keys, wantKeys);

  Buffer.PatchUsage(1, 0x200, patches, keys);
  wantPatches.fill(0);
  wantKeys.fill(0);
  wantPatches[10] = 1u << 2;
  wantKeys[42] = 0x200;
  EXPECT_EQ(patches, wantPatches);
  EXPECT_EQ(keys, wantKeys);
}

TEST(MidiEventCursor, StaysOnAnEvent) {
  TMidiSongEventBuf buffer(16);
  TMidiEventCursor empty(buffer);
  EXPECT_FALSE(empty.HasEvent());
  EXPECT_FALSE(empty.Next());
  EXPECT_FALSE(empty.Prev());
  EXPECT_EQ(empty.Index(), 0);

  for (int i = 0; i < 1500; ++i) buffer.Add(On(1500 - i, 60));
  TMidiEventCursor cursor(buffer);
  ASSERT_TRUE(cursor.HasEvent());
  int forward = 0;
  int32_t previous = cursor.Event().Time;
  while (cursor.Next()) {
    ++forward;
    EXPECT_GT(cursor.Event().Time, previous);
    previous = cursor.Event().Time;
  }
  EXPECT_EQ(forward, 1499);
  EXPECT_EQ(cursor.Index(), 1499);
  EXPECT_EQ(cursor.Event().Time, 1500);
  int back = 0;
  while (cursor.Prev()) ++back;
  EXPECT_EQ(back, 1499);
  EXPECT_EQ(cursor.Event().Time, 1);
}

// The buffer against a stable sort of the same events, for orders as the performer and
// the MIDI importer produce them and for adversarial ones, with and without room for all,
// and with reads in between that make the buffer settle mid-way.
TEST(MidiSongEventBuf, OrderMatchesAStableSortOfWhatWasAdded) {
  enum TOrder { kRandom, kSlices, kDescending };
  struct TShape {
    int GrowBy;
    int Blocks;
  };
  const TShape shapes[] = {
      {16, 16},  // the player's song buffer
      {0, 3},    // no growth: overflows
      {2, 1},    // a track's buffer, growing in small steps
  };
  std::mt19937 rng(20240611);
  auto below = [&rng](uint32_t n) { return static_cast<int>(rng() % n); };
  // Few distinct times, so that many events tie and the order of addition decides.
  auto randomEvent = [&](int32_t time) {
    const int port = below(8);
    switch (below(10)) {
      case 0:
        return Off(time, below(128), below(16));
      case 1:
        return On(time, below(128), below(16), 0);
      case 2:
        return Control(time, 64, below(128), below(16));
      case 3:
        return TMidiEvent::Tempo(time, static_cast<uint32_t>(rng()));
      case 4:
        return TMidiEvent::KeySignature(time, below(15) - 7, below(2) == 1);
      case 5:
        return TMidiEvent::Pause(time, static_cast<uint16_t>(rng()));
      case 6:
        return Program(time, below(128), below(16), port);
      default:
        return On(time, below(128), below(16), 1 + below(127), port);
    }
  };

  for (const TOrder order : {kRandom, kSlices, kDescending}) {
    for (const TShape& shape : shapes) {
      for (const bool readBetween : {false, true}) {
        SCOPED_TRACE("order " + std::to_string(order) + " grow by " + std::to_string(shape.GrowBy) +
                     (readBetween ? " reading" : ""));
        std::vector<TMidiEvent> added;
        const int total = 4500;
        if (order == kSlices) {
          // Eight staffs in half-note slices; each note's end lands up to a bar later.
          for (int32_t slice = 0; static_cast<int>(added.size()) < total; slice += 384) {
            for (int staff = 0; staff < 8; ++staff) {
              for (int32_t t = slice + below(24); t < slice + 384; t += 24 + below(96)) {
                const TMidiEvent start = randomEvent(t);
                added.push_back(start);
                added.push_back(Off(t + 12 * below(64), start.Data1(), staff));
              }
            }
          }
        } else {
          for (int i = 0; i < total; ++i)
            added.push_back(randomEvent(order == kRandom ? below(600) : (total - i) / 3));
        }

        TMidiSongEventBuf buffer(shape.GrowBy);
        ASSERT_EQ(buffer.Allocate(shape.Blocks), shape.Blocks);
        for (const TMidiEvent& e : added) {
          buffer.Add(e);
          if (readBetween && below(200) == 0) (void)buffer.EventAt(below(5000));
        }
        const std::size_t capacity = shape.GrowBy == 0 ? shape.Blocks * 1024u : kMidiMaxEvents;
        ExpectHolds(buffer, Expected(added, capacity));
        EXPECT_EQ(buffer.Overflowed(), added.size() > capacity);
        if (shape.GrowBy > 0) {
          // Grown step by step to just past what the events need.
          const int needed = static_cast<int>((added.size() + 1023) / 1024);
          const int steps = (std::max(0, needed - shape.Blocks) + shape.GrowBy - 1) / shape.GrowBy;
          EXPECT_EQ(buffer.LastAllocated() + 1, shape.Blocks + steps * shape.GrowBy);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ql
