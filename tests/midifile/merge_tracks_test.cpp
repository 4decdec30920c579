#include <gtest/gtest.h>

#include <chrono>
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

TEST(MergeTracks, PlaysOnlyTheFirst256Tracks) {
  std::vector<SmfBytes> tracks;
  for (int i = 0; i < 300; ++i) {
    TSmfTrackWriter t;
    t.NoteOn(static_cast<uint32_t>(i), i % 16, i % 128, 1 + i % 127);
    tracks.push_back(t.bytes());
  }
  auto data = Parse(WriteSmf(1, 192, tracks));
  ASSERT_EQ(data->Tracks.size(), 300u);
  TMidiSongEventBuf song(16);
  MergeTracks(*data, song);
  ASSERT_EQ(song.Count(), 256);
  EXPECT_EQ(song.EventAt(255).Time, 255);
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

}  // namespace
}  // namespace ql::test
