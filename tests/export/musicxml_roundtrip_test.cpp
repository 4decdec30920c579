// The exported songs read by a real notation program: MuseScore 3 checks every MusicXML file
// it imports against the schema and says so when one fails; the notes it then plays must be
// the notes the player plays. Runs when mscore3 is installed (scripts/setup.sh installs it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "export/musicxml/musicxml_export.h"
#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "mixed_items.h"
#include "musescore_run.h"
#include "recording_ui.h"
#include "session/open_file.h"
#include "session/song_buffer.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql {
namespace {

// Note-ons by key, each key's onsets in order, in the player's ticks.
using TOnsets = std::map<int, std::vector<int>>;

void AddNoteOns(const TMidiSongEventBuf& events, TOnsets& onsets) {
  for (int i = 0; i < events.Count(); ++i) {
    const TMidiEvent e = events.EventAt(i);
    if (e.IsChannelMessage() && (e.Status() & 0xF0) == 0x90 && e.Data2() > 0)
      onsets[e.Data1()].push_back(e.Time);
  }
  for (auto& [key, times] : onsets) std::sort(times.begin(), times.end());
}

// Notes of one side without a partner of the same key on the other within a few ticks (a
// grace note's place is the performance's, not the notation's).
int Unmatched(const TOnsets& ours, const TOnsets& theirs) {
  constexpr int kSlack = 12;
  int unmatched = 0;
  for (const auto& [key, times] : ours) {
    const auto found = theirs.find(key);
    std::vector<int> left = found == theirs.end() ? std::vector<int>{} : found->second;
    for (int t : times) {
      const auto near = std::find_if(left.begin(), left.end(),
                                     [t](int u) { return u >= t - kSlack && u <= t + kSlack; });
      if (near == left.end()) {
        ++unmatched;
      } else {
        left.erase(near);
      }
    }
  }
  return unmatched;
}

struct TRoundTrip {
  std::string Song;
  TMidiNotation Notation = TMidiNotation::Exact;
  bool ComparePlay = true;
};

void PrintTo(const TRoundTrip& trip, std::ostream* out) {
  *out << trip.Song;
}

class MuseScoreRoundTrip : public testing::TestWithParam<TRoundTrip> {};

struct TTripResult {
  bool Written = false;
  int Exit = -1;
  bool Complained = true;
  std::string Output;
  int Notes = 0;
  int Missing = 0;  // ours that MuseScore does not play
  int Extra = 0;    // MuseScore's that we do not play
  // Notes MuseScore itself leaves out: a key struck again while it still sounds from
  // another staff, which its output reports.
  int Collisions = 0;
};

TTripResult RoundTrip(const std::string& song, TMidiNotation notation) {
  TTripResult trip;
  const test::TTempDir dir;
  test::TRecordingUi ui;
  TOpenRequest request;
  request.Conversion.Notation = notation;
  TOpenedFile opened = OpenFile(song, request);
  if (!opened.Opened() || !opened.Score) return trip;
  const std::string xml = dir.File("song.musicxml");
  const std::string mid = dir.File("song.mid");
  std::string error;
  trip.Written = WriteMusicXmlFile(*opened.Score, xml, error);
  if (!trip.Written) return trip;
  const test::TRun result = test::RunMuseScore(dir, xml, mid);
  trip.Exit = result.Exit;
  trip.Output = result.Out + result.Err;
  trip.Complained = trip.Output.find("not a valid MusicXML file") != std::string::npos;
  for (std::size_t at = 0;
       (at = trip.Output.find("MIDI collision detected", at)) != std::string::npos; ++at)
    ++trip.Collisions;
  TOnsets ours;
  TOnsets theirs;
  const auto buffer = NewSongBuffer();
  PerformScore(*opened.Score, *buffer);
  AddNoteOns(*buffer, ours);
  if (const auto played = OpenMidiFileData(mid))
    for (const auto& track : played->Tracks) AddNoteOns(track->Events, theirs);
  for (const auto& [key, times] : ours) trip.Notes += static_cast<int>(times.size());
  trip.Missing = Unmatched(ours, theirs);
  trip.Extra = Unmatched(theirs, ours);
  return trip;
}

TEST_P(MuseScoreRoundTrip, OpensWithoutComplaintAndPlaysOurNotes) {
  if (!test::MuseScoreInstalled()) GTEST_SKIP() << "mscore3 is not installed";
  const TTripResult trip =
      RoundTrip(std::string(QL_EXAMPLES_DIR) + "/" + GetParam().Song, GetParam().Notation);
  ASSERT_TRUE(trip.Written);
  ASSERT_EQ(trip.Exit, 0) << trip.Output;
  EXPECT_FALSE(trip.Complained) << trip.Output;
  if (!GetParam().ComparePlay) return;
  EXPECT_GT(trip.Notes, 0);
  EXPECT_LE(trip.Missing, trip.Collisions);
  EXPECT_EQ(trip.Extra, 0);
}

// Test songs of every family of file layouts, with every item kind (repeats and jumps among
// them in any order, which MusicXML cannot always follow): MuseScore takes each without a
// schema complaint. The notes are counted, not compared.
TEST(MuseScoreRoundTripOf, SongsOfEveryRevision) {
  if (!test::MuseScoreInstalled()) GTEST_SKIP() << "mscore3 is not installed";
  const test::TTempDir dir;
  for (int revision : {2, 4, 7, 10, 12, 14, 15}) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    test::TSongSpec song;
    song.Revision = revision;
    for (unsigned seed : {1u, 2u}) {
      test::TStaffSpec staff;
      staff.Name = "Staff " + std::to_string(seed);
      staff.Items = test::MixedItems(revision, 300, seed, {.TiesEndOnNextNote = true});
      song.Staffs.push_back(staff);
    }
    const std::string path = dir.File("rev" + std::to_string(revision) + ".qlc");
    test::WriteFile(path, test::WriteSong(song));
    const TTripResult trip = RoundTrip(path, TMidiNotation::Exact);
    std::printf("revision %d: exit %d, schema %s, notes %d, missing %d, extra %d\n", revision,
                trip.Exit, trip.Complained ? "COMPLAINED" : "ok", trip.Notes, trip.Missing,
                trip.Extra);
    EXPECT_TRUE(trip.Written);
    EXPECT_EQ(trip.Exit, 0) << trip.Output;
    EXPECT_FALSE(trip.Complained) << trip.Output;
  }
}

// Songs from outside the repository (a corpus of MIDI files, say), named in
// QL_MUSICXML_ROUNDTRIP (separated by ':'), each in both notations; one line of figures each.
TEST(MuseScoreRoundTripOf, FilesNamedInTheEnvironment) {
  const char* files = std::getenv("QL_MUSICXML_ROUNDTRIP");
  if (!files || !*files) GTEST_SKIP() << "QL_MUSICXML_ROUNDTRIP names no files";
  if (!test::MuseScoreInstalled()) GTEST_SKIP() << "mscore3 is not installed";
  std::string list = files;
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t to = std::min(list.find(':', from), list.size());
    const std::string song = list.substr(from, to - from);
    from = to + 1;
    if (song.empty()) continue;
    for (const TMidiNotation notation : {TMidiNotation::Exact, TMidiNotation::Readable}) {
      const TTripResult trip = RoundTrip(song, notation);
      std::printf(
          "%s %s: exit %d, schema %s, notes %d, missing %d (MuseScore's collisions %d), "
          "extra %d\n",
          song.c_str(), notation == TMidiNotation::Readable ? "readable" : "exact", trip.Exit,
          trip.Complained ? "COMPLAINED" : "ok", trip.Notes, trip.Missing, trip.Collisions,
          trip.Extra);
      EXPECT_EQ(trip.Exit, 0) << song;
      EXPECT_FALSE(trip.Complained) << song;
      EXPECT_LE(trip.Missing, trip.Collisions) << song;
      EXPECT_EQ(trip.Extra, 0) << song;
    }
  }
}

// repeats-and-signs nests local repeats inside a master repeat with endings, which no
// MusicXML reader can follow (see the README): it is checked for the schema only.
INSTANTIATE_TEST_SUITE_P(
    Examples, MuseScoreRoundTrip,
    testing::Values(TRoundTrip{"evening-canon.qlc"}, TRoundTrip{"little-etude.qlc"},
                    TRoundTrip{"old-hundredth.qlc"}, TRoundTrip{"old-hundredth-compressed.qlc"},
                    TRoundTrip{"repeats-and-signs.qlc", TMidiNotation::Exact, false},
                    TRoundTrip{"old-hundredth.mid"},
                    TRoundTrip{"old-hundredth.mid", TMidiNotation::Readable}),
    [](const testing::TestParamInfo<TRoundTrip>& param) {
      std::string name = param.param.Song;
      std::replace_if(
          name.begin(), name.end(),
          [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name + (param.param.Notation == TMidiNotation::Readable ? "_readable" : "");
    });

}  // namespace
}  // namespace ql
