// The exported songs read by a real notation program: MuseScore 3 checks every MusicXML file
// it imports against the schema and says so when one fails; the notes it then plays must be
// the notes the player plays. Runs when mscore3 is installed (scripts/setup.sh installs it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corpus_folder.h"
#include "export/musicxml/musicxml_export.h"
#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "midirecords/song_ticks.h"
#include "mixed_items.h"
#include "musescore_run.h"
#include "recording_ui.h"
#include "session/open_file.h"
#include "session/song_buffer.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql {
namespace {

// A note as played: key and channel, onset in the player's ticks, and onset and length in
// seconds at the tempi written (a fermata's pause aside, which MusicXML cannot say).
struct TPlayedNote {
  int Key = 0;
  int Channel = 0;
  int Onset = 0;
  int Length = 0;
  double Start = 0;
  double Seconds = 0;
  // Struck again while it still sounded, on its channel: which end is whose is a guess.
  bool Overlapped = false;
};

// Ticks to seconds through the tempo changes of every track (a quarter a half second until
// the first).
class TTempoMap {
 public:
  explicit TTempoMap(const std::vector<const TMidiSongEventBuf*>& tracks) {
    for (const TMidiSongEventBuf* events : tracks)
      for (int i = 0; i < events->Count(); ++i) {
        const TMidiEvent e = events->EventAt(i);
        if (e.Kind() == kMidiTempo) Changes.emplace_back(e.Time, e.TempoMicroseconds());
      }
    std::stable_sort(Changes.begin(), Changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  double SecondsAt(int tick) const {
    double seconds = 0;
    int from = 0;
    double perTick = 500000.0 / kTicksPerQuarter / 1e6;
    for (const auto& [time, microseconds] : Changes) {
      if (time >= tick) break;
      seconds += (time - from) * perTick;
      from = time;
      perTick = microseconds / static_cast<double>(kTicksPerQuarter) / 1e6;
    }
    return seconds + (tick - from) * perTick;
  }

 private:
  std::vector<std::pair<int, uint32_t>> Changes;
};

struct TPlayed {
  std::vector<TPlayedNote> Notes;
  // How long the end of the last note is short of its written end at most: the most the
  // performance takes off a note that is not staccato.
  double EndSlack = 0;
};

constexpr int kArticulationCut = 48;

TPlayed PlayedNotes(const std::vector<const TMidiSongEventBuf*>& tracks) {
  const TTempoMap tempi(tracks);
  TPlayed played;
  std::vector<TPlayedNote>& notes = played.Notes;
  int end = 0;
  for (const TMidiSongEventBuf* events : tracks) {
    // The notes still sounding, by channel and key, earliest first.
    std::map<int, std::vector<int>> open;
    std::set<long long> overlapped;  // channel and key, and the onset of the second note
    for (int i = 0; i < events->Count(); ++i) {
      const TMidiEvent e = events->EventAt(i);
      const int sound = e.Channel() * 128 + e.Data1();
      if (e.IsNoteStart()) {
        if (!open[sound].empty()) overlapped.insert(sound * 0x100000000LL + e.Time);
        open[sound].push_back(e.Time);
      } else if (e.IsNoteEnd() && !open[sound].empty()) {
        const int onset = open[sound].front();
        open[sound].erase(open[sound].begin());
        TPlayedNote note;
        note.Key = e.Data1();
        note.Channel = e.Channel();
        note.Onset = onset;
        note.Length = e.Time - onset;
        note.Start = tempi.SecondsAt(onset);
        note.Seconds = tempi.SecondsAt(e.Time) - note.Start;
        note.Overlapped = !open[sound].empty() || overlapped.count(sound * 0x100000000LL + onset);
        end = std::max(end, e.Time);
        notes.push_back(note);
      }
    }
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const TPlayedNote& a, const TPlayedNote& b) { return a.Onset < b.Onset; });
  played.EndSlack = tempi.SecondsAt(end + kArticulationCut) - tempi.SecondsAt(end);
  return played;
}

// Our notes against MuseScore's: partners are of one key, their onsets a few ticks apart (a
// grace note's place is the performance's, not the notation's). MuseScore plays a note for
// its written length; ours plays it shorter by its articulation, down to a quarter of it
// (staccato), never longer (a grace note's few ticks aside).
struct TComparison {
  int Missing = 0;  // ours that MuseScore does not play
  int Extra = 0;    // MuseScore's that we do not play
  int OtherChannel = 0;
  int OtherStart = 0;   // partners apart by more than kSecondsSlack
  int OtherLength = 0;  // whose written length ours cannot be an articulation of
  double Duration = 0;  // the end of the last note, ours
  double TheirDuration = 0;
  // MuseScore's song ends where ours is written to: at our last note's end, or up to the
  // articulation's cut later.
  bool DurationAgrees = false;
};

constexpr double kSecondsSlack = 0.05;

TComparison Compare(const TPlayed& ourPlay, const TPlayed& theirPlay) {
  const std::vector<TPlayedNote>& ours = ourPlay.Notes;
  const std::vector<TPlayedNote>& theirs = theirPlay.Notes;
  constexpr int kSlack = 12;
  TComparison result;
  std::map<int, std::vector<const TPlayedNote*>> left;
  for (const TPlayedNote& note : theirs) left[note.Key].push_back(&note);
  for (const TPlayedNote& note : ours) {
    std::vector<const TPlayedNote*>& candidates = left[note.Key];
    // Of two staffs that strike one key together, each note's partner is its own staff's.
    const auto near_ = [&](const TPlayedNote* other) {
      return other->Onset >= note.Onset - kSlack && other->Onset <= note.Onset + kSlack;
    };
    auto near = std::find_if(candidates.begin(), candidates.end(), [&](const auto* other) {
      return near_(other) && other->Channel == note.Channel;
    });
    if (near == candidates.end()) near = std::find_if(candidates.begin(), candidates.end(), near_);
    if (near == candidates.end()) {
      ++result.Missing;
      continue;
    }
    const TPlayedNote& other = **near;
    candidates.erase(near);
    result.OtherChannel += other.Channel != note.Channel;
    result.OtherStart += std::abs(other.Start - note.Start) > kSecondsSlack;
    constexpr int kGraceSlack = 3;
    if (!note.Overlapped && !other.Overlapped)
      result.OtherLength +=
          note.Length > other.Length + kGraceSlack || 4 * note.Length < other.Length - kGraceSlack;
  }
  for (const auto& [key, candidates] : left) result.Extra += static_cast<int>(candidates.size());
  for (const TPlayedNote& note : ours)
    result.Duration = std::max(result.Duration, note.Start + note.Seconds);
  for (const TPlayedNote& note : theirs)
    result.TheirDuration = std::max(result.TheirDuration, note.Start + note.Seconds);
  result.DurationAgrees =
      result.TheirDuration >= result.Duration - kSecondsSlack &&
      result.TheirDuration <= result.Duration + ourPlay.EndSlack + kSecondsSlack;
  return result;
}

struct TRoundTrip {
  std::string Song;
  TMidiNotation Notation = TMidiNotation::Exact;
  bool ComparePlay = true;
  bool FromCorpus = false;  // a file of the shared corpus of MIDI files, not an example
  bool Compressed = false;  // written as .mxl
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
  TComparison Played;
  // Notes MuseScore itself leaves out: a key struck again while it still sounds from
  // another staff, which its output reports.
  int Collisions = 0;
};

TTripResult RoundTrip(const std::string& song, TMidiNotation notation, bool compressed = false) {
  TTripResult trip;
  const test::TTempDir dir;
  test::TRecordingUi ui;
  TOpenRequest request;
  request.Conversion.Notation = notation;
  TOpenedFile opened = OpenFile(song, request);
  if (!opened.Opened() || !opened.Score) return trip;
  const std::string xml = dir.File(compressed ? "song.mxl" : "song.musicxml");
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
  const auto buffer = NewSongBuffer();
  PerformScore(*opened.Score, *buffer);
  const TPlayed ours = PlayedNotes({buffer.get()});
  std::vector<const TMidiSongEventBuf*> tracks;
  const auto played = OpenMidiFileData(mid);
  if (played)
    for (const auto& track : played->Tracks) tracks.push_back(&track->Events);
  trip.Notes = static_cast<int>(ours.Notes.size());
  trip.Played = Compare(ours, PlayedNotes(tracks));
  return trip;
}

// One line of figures for a round trip.
void Report(const std::string& song, TMidiNotation notation, const TTripResult& trip) {
  const TComparison& played = trip.Played;
  std::printf(
      "%s %s: exit %d, schema %s, notes %d, missing %d (MuseScore's collisions %d), extra %d, "
      "other channel %d, other onset %d, other length %d, %.2f s against %.2f s\n",
      song.c_str(), notation == TMidiNotation::Readable ? "readable" : "exact", trip.Exit,
      trip.Complained ? "COMPLAINED" : "ok", trip.Notes, played.Missing, trip.Collisions,
      played.Extra, played.OtherChannel, played.OtherStart, played.OtherLength, played.Duration,
      played.TheirDuration);
}

// The notes MuseScore plays are ours: each key at its onset (in ticks and in seconds at the
// tempi written), on its part's channel, for its written length; the song as long.
void ExpectOurPlay(const TTripResult& trip) {
  const TComparison& played = trip.Played;
  EXPECT_LE(played.Missing, trip.Collisions);
  EXPECT_EQ(played.Extra, 0);
  EXPECT_EQ(played.OtherChannel, 0);
  EXPECT_EQ(played.OtherStart, 0);
  EXPECT_EQ(played.OtherLength, 0);
  EXPECT_TRUE(played.DurationAgrees) << played.TheirDuration << " s against " << played.Duration;
}

TEST_P(MuseScoreRoundTrip, OpensWithoutComplaintAndPlaysOurNotes) {
  if (!test::MuseScoreInstalled()) GTEST_SKIP() << "mscore3 is not installed";
  std::filesystem::path folder = QL_EXAMPLES_DIR;
  if (GetParam().FromCorpus) {
    folder = test::CorpusFolder();
    if (folder.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is not here";
  }
  const TTripResult trip =
      RoundTrip((folder / GetParam().Song).string(), GetParam().Notation, GetParam().Compressed);
  Report(GetParam().Song, GetParam().Notation, trip);
  ASSERT_TRUE(trip.Written);
  ASSERT_EQ(trip.Exit, 0) << trip.Output;
  EXPECT_FALSE(trip.Complained) << trip.Output;
  if (!GetParam().ComparePlay) return;
  EXPECT_GT(trip.Notes, 0);
  ExpectOurPlay(trip);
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
                trip.Exit, trip.Complained ? "COMPLAINED" : "ok", trip.Notes, trip.Played.Missing,
                trip.Played.Extra);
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
      Report(song, notation, trip);
      SCOPED_TRACE(song);
      EXPECT_EQ(trip.Exit, 0) << song;
      EXPECT_FALSE(trip.Complained) << song;
      ExpectOurPlay(trip);
    }
  }
}

// repeats-and-signs nests local repeats inside a master repeat with endings, which no
// MusicXML reader can follow (see the README): it is checked for the schema only.
INSTANTIATE_TEST_SUITE_P(
    Examples, MuseScoreRoundTrip,
    testing::Values(TRoundTrip{"evening-canon.qlc"}, TRoundTrip{"little-etude.qlc"},
                    TRoundTrip{"old-hundredth.qlc"}, TRoundTrip{"old-hundredth-compressed.qlc"},
                    TRoundTrip{.Song = "evening-canon.qlc", .Compressed = true},
                    TRoundTrip{"repeats-and-signs.qlc", TMidiNotation::Exact, false},
                    TRoundTrip{"old-hundredth.mid"},
                    TRoundTrip{"old-hundredth.mid", TMidiNotation::Readable},
                    TRoundTrip{"bach-850.mid", TMidiNotation::Exact, true, true},
                    TRoundTrip{"hymn-nr-05.mid", TMidiNotation::Readable, true, true},
                    TRoundTrip{"joplin-entertainer.mid", TMidiNotation::Exact, true, true},
                    TRoundTrip{"pilgrim.mid", TMidiNotation::Readable, true, true}),
    [](const testing::TestParamInfo<TRoundTrip>& param) {
      std::string name = param.param.Song;
      std::replace_if(
          name.begin(), name.end(),
          [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name + (param.param.Notation == TMidiNotation::Readable ? "_readable" : "") +
             (param.param.Compressed ? "_mxl" : "");
    });

}  // namespace
}  // namespace ql
