#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "midifile/merge_tracks.h"
#include "smf_test_support.h"

namespace ql::test {
namespace {

std::unique_ptr<TSMFData> Parse(const SmfBytes& file) {
  TReadResult r = ReadBytes(file);
  EXPECT_TRUE(r.Errors.empty());
  return std::move(r.Data);
}

TEST(MergeTracks, OneTrackGivesItsOwnEvents) {
  TSmfTrackWriter t;
  t.Tempo(0, 400000)
      .Event(0, {0xB0, 7, 100})
      .NoteOn(0, 0, 60, 90)
      .NoteOff(2000, 0, 60)
      .EndOfTrack();
  auto data = Parse(OneTrackFile(t));
  TMidiSongEventBuf song(16);
  song.Allocate(16);
  song.Add(TMidiEvent::Message(5, 0x90, 1, 1));  // left over from a previous song
  MergeTracks(*data, song);
  EXPECT_EQ(EventsOf(song), EventsOf(data->Tracks[0]->Events));
  EXPECT_EQ(song.Count(), 4);
  EXPECT_FALSE(song.Overflowed());
}

TEST(MergeTracks, LaterTracksComeFirstAmongEqualEventsAndLateTracksJoinInTime) {
  TSmfTrackWriter first;
  first.Event(0, {0xB0, 7, 100}).Event(800, {0xB0, 10, 1});
  TSmfTrackWriter second;
  second.Event(0, {0xB1, 7, 90}).Event(800, {0xB1, 10, 2});
  TSmfTrackWriter late;  // five bars in
  late.Event(3840, {0xB2, 7, 80}).Event(0, {0xB2, 10, 3});
  auto data = Parse(WriteSmf(1, 192, {first.bytes(), second.bytes(), late.bytes()}));
  TMidiSongEventBuf song(16);
  MergeTracks(*data, song);
  EXPECT_EQ(EventsOf(song), (std::vector<TMidiEvent>{
                                TMidiEvent::Message(0, 0xB1, 7, 90),
                                TMidiEvent::Message(0, 0xB0, 7, 100),
                                TMidiEvent::Message(800, 0xB1, 10, 2),
                                TMidiEvent::Message(800, 0xB0, 10, 1),
                                TMidiEvent::Message(3840, 0xB2, 7, 80),
                                TMidiEvent::Message(3840, 0xB2, 10, 3),
                            }));
}

// Tracks past the 256th are not played; when they hold events the song says it does not
// play whole, as a full buffer does. Tracks of text alone lose nothing.
TEST(MergeTracks, PlaysOnlyTheFirst256TracksAndSaysSoWhenMoreHaveEvents) {
  for (const bool textOnlyBeyond : {false, true}) {
    SCOPED_TRACE(textOnlyBeyond ? "text beyond the 256th" : "notes beyond the 256th");
    std::vector<SmfBytes> tracks;
    for (int i = 0; i < 300; ++i) {
      TSmfTrackWriter t;
      if (i >= 256 && textOnlyBeyond)
        t.Text(0, 1, "lyrics");
      else
        t.NoteOn(static_cast<uint32_t>(i), i % 16, i % 128, 1 + i % 127);
      tracks.push_back(t.bytes());
    }
    auto data = Parse(WriteSmf(1, 192, tracks));
    ASSERT_EQ(data->Tracks.size(), 300u);
    TMidiSongEventBuf song(16);
    MergeTracks(*data, song);
    ASSERT_EQ(song.Count(), 256);
    EXPECT_EQ(song.EventAt(255).Time, 255);
    EXPECT_EQ(song.Overflowed(), !textOnlyBeyond);
  }
}

// One track of more notes than its own buffer holds: the song buffer has room for what
// the track kept, yet the song is cut, and the key struck last must not sound on.
TEST(MergeTracks, ATrackCutByItsOwnBufferIsReportedAndLeavesNoKeyOn) {
  TSmfTrackWriter t;
  t.Event(0, {0xC0, 19}).NoteOn(0, 0, 60, 100);
  SmfBytes body = t.bytes();
  // Legato: each key ends where the next begins, with running status, 3 bytes an event.
  const int notes = 600000;
  body.reserve(body.size() + 6 * notes);
  for (int n = 1; n < notes; ++n) {
    const auto previous = static_cast<uint8_t>(60 + (n - 1) % 12);
    const auto next = static_cast<uint8_t>(60 + n % 12);
    body.insert(body.end(), {1, previous, 0, 0, next, 100});
  }
  auto data = Parse(WriteSmf(0, 192, {body}));
  ASSERT_EQ(data->Tracks.size(), 1u);
  ASSERT_TRUE(data->Tracks[0]->Events.Overflowed());
  ASSERT_EQ(data->Tracks[0]->Events.Count(), kMidiMaxEvents);
  ASSERT_TRUE(data->Tracks[0]->Events.EventAt(kMidiMaxEvents - 1).IsNoteStart());

  TMidiSongEventBuf song(16);
  MergeTracks(*data, song);
  EXPECT_TRUE(song.Overflowed());
  EXPECT_GT(song.Count(), kMidiMaxEvents - 4);
  bool on[128] = {};
  for (int i = 0; i < song.Count(); ++i) {
    const TMidiEvent e = song.EventAt(i);
    if (e.IsNoteStart()) on[e.Data1()] = true;
    if (e.IsNoteEnd()) on[e.Data1()] = false;
  }
  EXPECT_EQ(std::count(std::begin(on), std::end(on), true), 0);
}

// A header's count is unsigned: a file of 40,000 track chunks is read to its last one,
// where the only notes after the first track are.
TEST(MergeTracks, TrackCountsAbove32767AreReadWhole) {
  TSmfTrackWriter first;
  first.NoteOn(0, 0, 60, 100).NoteOff(192, 0, 60);
  TSmfTrackWriter last;
  last.NoteOn(384, 1, 67, 100).NoteOff(192, 1, 67);
  std::vector<SmfBytes> tracks(40000);
  tracks.front() = first.bytes();
  tracks.back() = last.bytes();
  auto data = Parse(WriteSmf(1, 192, tracks));
  EXPECT_EQ(data->TrackCount, 40000);
  ASSERT_EQ(data->Tracks.size(), 2u);  // the empty ones are dropped
  TMidiSongEventBuf song(16);
  MergeTracks(*data, song);
  EXPECT_EQ(song.Count(), 4);
  EXPECT_EQ(song.EventAt(3).Time, 576);
  EXPECT_FALSE(song.Overflowed());
}

TEST(MergeTracks, AFarOffEventDoesNotWalkEveryWindow) {
  TSmfTrackWriter t;
  t.NoteOn(0, 0, 60, 1).NoteOn(0x0FFFFFFF, 0, 61, 1);
  auto data = Parse(WriteSmf(0, 1, {t.bytes()}));
  TMidiSongEventBuf song(16);
  const auto start = std::chrono::steady_clock::now();
  MergeTracks(*data, song);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_EQ(song.Count(), 2);
  EXPECT_EQ(song.EventAt(1).Time, 0x7FFFFFFF);
}

TEST(MergeTracks, MoreEventsThanTheSongBufferHoldsSetOverflow) {
  // Two tracks of 600,000 notes each; with running status each takes three bytes.
  std::vector<SmfBytes> tracks;
  for (int k = 0; k < 2; ++k) {
    TSmfTrackWriter t;
    t.NoteOn(1, k, 60, 100);
    SmfBytes body = t.bytes();
    body.reserve(1800010);
    for (int i = 1; i < 600000; ++i) body.insert(body.end(), {1, 60, 100});
    tracks.push_back(body);
  }
  auto data = Parse(WriteSmf(1, 192, tracks));
  ASSERT_EQ(data->Tracks.size(), 2u);
  EXPECT_EQ(data->Tracks[0]->Events.Count(), 600000);
  TMidiSongEventBuf song(16);
  MergeTracks(*data, song);
  EXPECT_TRUE(song.Overflowed());
  EXPECT_EQ(song.Count(), kMidiMaxEvents);
  // What is lost is the end of the song.
  EXPECT_LE(song.EventAt(kMidiMaxEvents - 1).Time, 600000);
  EXPECT_GE(song.EventAt(kMidiMaxEvents - 1).Time, 524288 - 1);
}

// The merge as the player defines it: bar by bar, the tracks of each bar from the last to
// the first, every event added on its own; a song cut short ends what still sounds.
void MergeBarByBar(const TSMFData& data, TMidiSongEventBuf& song) {
  song.Reset();
  std::vector<std::pair<const TMidiSongEventBuf*, int>> cursors;
  for (std::size_t i = 0; i < data.Tracks.size() && i < kMergeMaxTracks; ++i)
    if (!data.Tracks[i]->Events.IsEmpty()) cursors.emplace_back(&data.Tracks[i]->Events, 0);
  for (int64_t windowEnd = kMergeWindowTicks; !cursors.empty(); windowEnd += kMergeWindowTicks) {
    for (std::size_t k = cursors.size(); k-- > 0;) {
      auto& [events, index] = cursors[k];
      while (index < events->Count() && events->EventAt(index).Time < windowEnd)
        song.Add(events->EventAt(index++));
      if (index == events->Count()) cursors.erase(cursors.begin() + static_cast<long>(k));
    }
  }
  if (song.Overflowed()) song.EndCutNotes();
}

// Tracks of every kind of event at few distinct times, so that tracks and ranks tie all
// the time; some tracks are empty, start late or stop early.
std::unique_ptr<TSMFData> RandomTracks(std::mt19937& rng, int trackCount, int eventsPerTrack) {
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto byte = [&below](int n) { return static_cast<uint8_t>(below(n)); };
  auto data = std::make_unique<TSMFData>();
  for (int t = 0; t < trackCount; ++t) {
    auto track = std::make_unique<TSMFTrackData>();
    const int count = below(5) == 0 ? 0 : below(eventsPerTrack);
    int32_t time = below(4) == 0 ? below(20000) : 0;
    for (int i = 0; i < count; ++i) {
      time += below(3) == 0 ? below(400) : 0;
      const auto channel = static_cast<uint8_t>(t % 16);
      const auto key = static_cast<uint8_t>(60 + below(4));
      switch (below(8)) {
        case 0:
          track->Events.Add(TMidiEvent::Message(time, 0x80 | channel, key, 0));
          break;
        case 1:
          track->Events.Add(TMidiEvent::Message(time, 0xB0 | channel, 64, below(2) ? 127 : 0));
          break;
        case 2:
          track->Events.Add(TMidiEvent::Message(time, 0xB0 | channel, 7, 100));
          break;
        case 3:
          track->Events.AddTempo(time, 60 + below(120));
          break;
        case 4:
          track->Events.AddKeySignature(time, below(15) - 7, below(2) == 1);
          break;
        default:
          track->Events.Add(TMidiEvent::Message(time, 0x90 | channel, key, byte(127) + 1));
          break;
      }
    }
    data->Tracks.push_back(std::move(track));
  }
  return data;
}

TEST(MergeTracks, GivesWhatAddingBarByBarFromTheLastTrackGives) {
  struct TShape {
    int GrowBy;
    int Blocks;
  };
  const TShape shapes[] = {
      {16, 16},  // the player's song buffer
      {0, 2},    // no growth: the end of the song is lost
      {1, 1},    // growing a block at a time
  };
  std::mt19937 rng(20261218);
  for (const int trackCount : {1, 2, 3, 17, 40}) {
    const auto data = RandomTracks(rng, trackCount, trackCount < 17 ? 3000 : 300);
    for (const TShape& shape : shapes) {
      SCOPED_TRACE(std::to_string(trackCount) + " tracks, grow by " + std::to_string(shape.GrowBy));
      TMidiSongEventBuf expected(shape.GrowBy);
      expected.Allocate(shape.Blocks);
      MergeBarByBar(*data, expected);
      TMidiSongEventBuf song(shape.GrowBy);
      song.Allocate(shape.Blocks);
      MergeTracks(*data, song);
      EXPECT_EQ(EventsOf(song), EventsOf(expected));
      EXPECT_EQ(song.Overflowed(), expected.Overflowed());
      EXPECT_EQ(song.LastAllocated(), expected.LastAllocated());
    }
  }
}

}  // namespace
}  // namespace ql::test
