/*
 * Tests how loosely played MIDI notes become readable notation: a steady offset from the beat is
 * removed, short notes are lengthened, beats are located and note lists are checked for order and
 * overlap. Some cases convert a whole one-track file and compare the first staff as text, while
 * others call one step directly. Ticks run at 192 to the quarter, so a 4/4 bar is 768. TNote rows
 * hold start, key and length, but TFileNote rows hold start, end and key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import/readable/grid_phase.h"
#include "import/readable/note_invariants.h"
#include "import/readable/readable_conversion.h"
#include "import/readable/rest_debris.h"
#include "import_test_support.h"
#include "perform/sounding_items.h"
#include "readable_files.h"
#include "recording_ui.h"

namespace ql::test {
namespace {

using readable::OneTrackFile;
using readable::TNote;

// The first staff's notes and rests: "60:96" a note, "60,64:96" a chord (keys from low to
// high), "~" after a key that ties on, "r48" a rest, "|" a bar line.
std::string Notes(const SmfBytes& bytes) {
  // The conversion is a temporary that lives until this statement ends, long enough to build the
  // text; no reference to its staff may be kept.
  return readable::Notes(readable::Readable(bytes).Staff(0), false);
}

// Bar number n (from 1) of the first staff.
std::string Bar(const SmfBytes& bytes, int number) {
  return readable::BarOf(Notes(bytes), number);
}

// Eighths of the keys from the tick on, each played 90 ticks.
std::vector<TNote> Eighths(uint32_t from, const std::vector<int>& keys) {
  std::vector<TNote> notes;
  // Key i starts at from + 96 * i, so from 30 gives 30, 126, 222. Each note stops 6 ticks before
  // the next, and an empty key list gives no notes.
  for (std::size_t i = 0; i < keys.size(); ++i)
    notes.push_back({from + static_cast<uint32_t>(96 * i), keys[i], 90});
  return notes;
}

std::vector<TNote> Join(std::vector<TNote> a, const std::vector<TNote>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Onsets at 30 and 126 move back to 0 and 96. In the second case the first onset, 828, is 36 ticks
// early and moves on to 864, which leaves r96 at the head of bar 2.
TEST(ReadableGridPhase, APassagePlayedSteadilyOffTheBeatMovesOntoIt) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Bar;
    const char* Expected;
  } kCases[] = {
      {"eighths a little more than a thirty-second late",
       Eighths(30, {60, 62, 64, 65, 67, 65, 64, 62}), 1,
       "60:96 62:96 64:96 65:96 67:96 65:96 64:96 62:96"},
      {"eighths steadily early, after a bar on time",
       Join({{0, 48, 576}}, Eighths(768 + 60, {60, 62, 64, 65, 67, 65, 64})), 2,
       "r96 60:96 62:96 64:96 65:96 67:96 65:96 64:96"},
      {"thirty-seconds on their grid stay where they are",
       Join(Eighths(192, {}), {{0, 60, 20},
                               {24, 62, 20},
                               {48, 64, 20},
                               {72, 65, 20},
                               {96, 67, 20},
                               {120, 65, 20},
                               {144, 64, 20},
                               {168, 62, 20},
                               {192, 60, 576}}),
       1, "60:24 62:24 64:24 65:24 67:24 65:24 64:24 62:24 60:576"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Bar(OneTrackFile(c.Notes), c.Bar), c.Expected);
  }
}

// An offset of 48 survives as written rests: 48 + 7 * 96 + 48 fills the bar of 768.
TEST(ReadableGridPhase, AnOffsetOfASixteenthOrMoreIsTheRhythmNotLateness) {
  // Eighths on the second and fourth sixteenths are syncopated, not a late performance.
  const std::vector<TNote> offbeat = Eighths(48, {60, 62, 64, 65, 67, 65, 64});
  EXPECT_EQ(Bar(OneTrackFile(offbeat), 1), "r48 60:96 62:96 64:96 65:96 67:96 65:96 64:96 r48");
}

TEST(ReadableGridPhase, EvenDivisionsOfTheBeatAreNotMistakenForLateness) {
  // Triplets spread evenly around the beat: they have no steady offset from any grid.
  for (const int step : {64, 128}) {
    SCOPED_TRACE(step);
    std::vector<TFileNote> notes;
    // Ending 4 ticks before the next onset keeps the repeated key from overlapping itself.
    for (int start = 0; start < 768; start += step) notes.push_back({start, start + step - 4, 60});
    // ShiftOntoGrid changes the notes in place, so the onsets need a copy to be compared with.
    const std::vector<TFileNote> played = notes;
    ShiftOntoGrid(notes, false);
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].Start, played[i].Start);
  }
}

// A short note grows only as far as the next beat or the next onset. The chord at 96 played for 36
// ticks is written 96 long, up to 192; the note at 0 with nothing after it until 384 still stops
// at 192 and keeps r192. A note of 48 that fills its sixteenth is not lengthened.
TEST(ReadableRestDebris, ShortPlayedNotesFillTheirPlaceUpToTheBeat) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Beats;
    int Power;
    const char* FirstBar;
  } kCases[] = {
      {"staccato chords among sixteenths read as eighths",
       {{0, 55, 45},
        {48, 57, 45},
        {96, 60, 36},
        {96, 64, 36},
        {192, 55, 45},
        {240, 57, 45},
        {288, 60, 36},
        {288, 64, 36},
        {384, 67, 384}},
       4,
       2,
       "55:48 57:48 60,64:96 55:48 57:48 60,64:96 67:384"},
      {"a staccato note keeps its rest after the beat",
       {{0, 60, 40}, {384, 62, 45}, {432, 64, 45}, {480, 65, 45}, {528, 67, 45}, {576, 69, 192}},
       4,
       2,
       "60:192 r192 62:48 64:48 65:48 67:48 69:192"},
      {"a sixteenth played its full length keeps its rest",
       {{0, 60, 45}, {50, 62, 40}, {96, 64, 48}, {192, 65, 576}},
       4,
       2,
       "60:48 62:48 64:48 r48 65:576"},
      {"a quarter let go a moment early among eighths stays a quarter",
       {{0, 60, 190}, {192, 62, 57}, {288, 64, 57}, {384, 65, 115}, {576, 67, 190}},
       4,
       2,
       "60:192 62:96 64:96 65:192 67:192"},
      {"a quarter held its length in 6/8 is no staccato",
       {{0, 60, 190}, {576, 62, 570}},
       6,
       3,
       "60:192 r96 r288"},
      {"a chord with a held note is no staccato",
       {{0, 48, 384}, {0, 60, 40}, {192, 62, 190}, {384, 64, 384}},
       4,
       2,
       "48/384,60:192 62:192 64:384"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Bar(OneTrackFile(c.Notes, c.Beats, c.Power), 1), c.FirstBar);
  }
}

// The conductor track takes delta times, so the last signature lands on 1152 + 584 = 1736. That
// cuts short the beat begun at 1728, and counting restarts from there: 1736 + 192 = 1928. NextBeat
// looks strictly past its tick, so 288 gives 576 and not itself.
TEST(ReadableRestDebris, BeatsFollowTheTimeSignatures) {
  TSmfTrackWriter conductor;
  TimeSignature(conductor, 0, 6, 3);     // beats of a dotted quarter
  TimeSignature(conductor, 1152, 3, 2);  // two bars on: quarters
  TimeSignature(conductor, 584, 2, 2);   // off the beat of 3/4: the beats start again
  conductor.EndOfTrack();
  TRecordingUi ui;
  const std::unique_ptr<TSMFData> data = ParseSmf(WriteSmf(1, 192, {conductor.bytes()}));
  const TFileBeats beats(*data);
  const struct {
    int Tick;
    int Next;
  } kCases[] = {{0, 288},     {287, 288},   {288, 576},   {1100, 1152}, {1152, 1344},
                {1400, 1536}, {1700, 1728}, {1728, 1736}, {1736, 1928}};
  for (const auto& c : kCases) EXPECT_EQ(beats.NextBeat(c.Tick), c.Next) << c.Tick;
}

// Order must strictly increase by start, then key, which is why a duplicate is reported as
// unsorted. A key may start again exactly where its last note ends, as 60 does at 96 in the first
// case.
TEST(ReadableStages, SettledNotesAreToldFromBrokenOnes) {
  const struct {
    const char* Name;
    std::vector<TFileNote> Notes;
    const char* Problem;  // none when settled
  } kCases[] = {
      {"a chord and a line", {{0, 96, 60}, {0, 96, 64}, {96, 192, 60}}, nullptr},
      {"out of order", {{96, 192, 60}, {0, 96, 64}}, "not sorted by start and key"},
      {"one key twice at one point", {{0, 96, 60}, {0, 96, 60}}, "not sorted by start and key"},
      {"no length", {{0, 0, 60}}, "a note without length"},
      {"struck again while it sounds",
       {{0, 192, 60}, {96, 192, 60}},
       "a key struck again while it sounds"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const char* problem = nullptr;
    EXPECT_EQ(NotesAreSettled(c.Notes, problem), c.Problem == nullptr);
    if (c.Problem) {
      EXPECT_STREQ(problem, c.Problem);
    }
  }
}

}  // namespace
}  // namespace ql::test
