/*
 * Tests when the readable import writes triplets and when it keeps to halves and quarters of the
 * beat. Most cases build a one-track file from TNote rows, convert it and compare the first bar of
 * a staff as text, in which a trailing t marks a triplet value. Others read the beam and triplet
 * marks from the score's items, run the exact conversion for contrast, or call FitEndsToTriplets
 * alone. At 192 ticks to the quarter, a third of a beat is 64 ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import/midi_to_notation.h"
#include "import/readable/readable_conversion.h"
#include "import/readable/triplet_grid.h"
#include "import_test_support.h"
#include "perform/sounding_items.h"
#include "readable_files.h"
#include "recording_ui.h"

namespace ql::test {
namespace {

using readable::OneTrackFile;
using readable::TNote;
using readable::TripletNotes;

// Notes played on the thirds of beats: {beat, third, key} struck for a third each.
std::vector<TNote> OnThirds(const std::vector<std::vector<int>>& hits) {
  // Each hit needs all three numbers, since they are read without a check. {1, 2, 69} starts at 1
  // * 192 + 2 * 64 = 320 and lasts 64 ticks.
  std::vector<TNote> notes;
  for (const std::vector<int>& hit : hits)
    notes.push_back({static_cast<uint32_t>(hit[0] * 192 + hit[1] * 64), hit[2], 64});
  return notes;
}

// Cuts the text before the first bar line. If there is none, find returns npos and substr gives
// the whole text.
std::string FirstBar(const TMusicStaff& staff) {
  const std::string all = TripletNotes(staff);
  return all.substr(0, all.find(" |"));
}

// Moves the score out of the temporary conversion, so the caller owns it and may read its staffs
// after the rest of the conversion is gone.
std::unique_ptr<TMusicScore> Readable(const SmfBytes& bytes) {
  return readable::Readable(bytes).Score;
}

// The loose case has onsets at 5, 58, 135, 186, 262 and 318, at most 7 ticks from the thirds at 0,
// 64, 128, 192, 256 and 320, and reads like the exact one. In the last case the note of 160 from
// tick 96 crosses the beat, so it is split at 192 into 96 and a tied triplet third of 64.
TEST(ReadableTriplets, OnsetsOnThirdsOfTheBeatAreWrittenAsTriplets) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* Bar;
  } kCases[] = {
      {"eighth triplets on two beats, then a half note",
       OnThirds({{0, 0, 60}, {0, 1, 62}, {0, 2, 64}, {1, 0, 65}, {1, 1, 67}, {1, 2, 69}}),
       "60:64t 62:64t 64:64t 65:64t 67:64t 69:64t r384"},
      {"triplets played loosely: early, late, held short and over",
       {{5, 60, 50}, {58, 62, 70}, {135, 64, 60}, {186, 65, 64}, {262, 67, 40}, {318, 69, 70}},
       "60:64t 62:64t 64:64t 65:64t 67:64t 69:64t r384"},
      {"a triplet, then straight eighths in the same bar",
       {{0, 60, 64}, {64, 62, 64}, {128, 64, 64}, {192, 65, 96}, {288, 67, 96}, {384, 69, 384}},
       "60:64t 62:64t 64:64t 65:96 67:96 69:384"},
      {"quarter triplets over a half note's length",
       {{0, 60, 128}, {128, 62, 128}, {256, 64, 128}, {384, 65, 384}},
       "60:128t 62:128t 64:128t 65:384"},
      {"sixteenth triplets, then an eighth",
       {{0, 60, 32}, {32, 62, 32}, {64, 64, 32}, {96, 65, 96}, {192, 67, 576}},
       "60:32t 62:32t 64:32t 65:96 67:576"},
      {"a triplet that starts with a rest",
       {{64, 62, 64}, {128, 64, 64}, {192, 65, 576}},
       "r64t 62:64t 64:64t 65:576"},
      {"a long-short pair beside triplets is a triplet quarter and eighth",
       {{0, 60, 128}, {128, 62, 64}, {192, 64, 64}, {256, 65, 64}, {320, 67, 64}, {384, 69, 384}},
       "60:128t 62:64t 64:64t 65:64t 67:64t 69:384"},
      {"a triplet, then a dotted rhythm whose sixteenth keeps its place",
       {{0, 60, 64}, {64, 62, 64}, {128, 64, 64}, {384, 65, 192}, {576, 67, 144}, {720, 69, 48}},
       "60:64t 62:64t 64:64t r192 65:192 67:144 69:48"},
      {"a note held into a triplet is tied into its first third",
       {{0, 60, 96}, {96, 62, 160}, {256, 64, 64}, {320, 65, 64}, {384, 67, 384}},
       "60:96 62~:96 62:64t 64:64t 65:64t 67:384"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TMusicScore> score = Readable(OneTrackFile(c.Notes));
    // The score holds one staff more than the hands written: two for this single line, three where
    // the notes part into two hands. A wrong count ends the test before a staff is read.
    ASSERT_EQ(score->StaffCount(), 2);
    EXPECT_EQ(FirstBar(*score->GetStaff(0)), c.Bar);
  }
}

// Lying near a third is not enough to make a triplet. The swung note at 128 is exactly on one yet
// is written at 96, while the same onset beside a full triplet in the test above stays a third.
// The lone note at 60 is 4 ticks from the third at 64 and 12 from the sixteenth at 48, and still
// goes to 48.
TEST(ReadableTriplets, BinaryRhythmsAndSwingStayInTwos) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* Bar;
  } kCases[] = {
      {"swung eighths, long-short, read as straight eighths",
       {{0, 60, 120},
        {128, 62, 60},
        {192, 64, 125},
        {322, 65, 62},
        {384, 67, 120},
        {510, 69, 66},
        {576, 71, 192}},
       "60:96 62:96 64:96 65:96 67:96 69:96 71:192"},
      {"a dotted eighth and sixteenth",
       {{0, 60, 144}, {144, 62, 48}, {192, 64, 144}, {336, 65, 48}, {384, 67, 384}},
       "60:144 62:48 64:144 65:48 67:384"},
      {"sixteenths played loosely",
       {{0, 60, 48}, {55, 62, 45}, {96, 64, 48}, {140, 65, 52}, {192, 67, 576}},
       "60:48 62:48 64:48 65:48 67:576"},
      {"a lone late sixteenth is no triplet",
       {{0, 60, 60}, {60, 62, 132}, {192, 64, 192}, {384, 65, 384}},
       "60:48 62:144 64:192 65:384"},
      {"eighths with a late off-beat",
       {{0, 60, 96}, {110, 62, 82}, {192, 64, 96}, {300, 65, 84}, {384, 67, 384}},
       "60:96 62:96 64:96 65:96 67:384"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TMusicScore> score = Readable(OneTrackFile(c.Notes));
    EXPECT_EQ(FirstBar(*score->GetStaff(0)), c.Bar);
  }
}

// The meter is given as a count and a power of two: 2, 1 is 2/2 and 6, 3 is 6/8. The compound case
// searches the whole staff for the triplet mark, not just its first bar.
TEST(ReadableTriplets, BarsThatBeatInHalvesTakeTripletsAndCompoundOnesDoNot) {
  const std::vector<TNote> notes =
      OnThirds({{0, 0, 60}, {0, 1, 62}, {0, 2, 64}, {1, 0, 65}, {1, 1, 67}, {1, 2, 69}});
  const std::unique_ptr<TMusicScore> halves = Readable(OneTrackFile(notes, 2, 1));
  EXPECT_EQ(FirstBar(*halves->GetStaff(0)), "60:64t 62:64t 64:64t 65:64t 67:64t 69:64t r384");
  // In 6/8 the beat is a dotted quarter: thirds of a quarter are no division of it.
  const std::unique_ptr<TMusicScore> compound = Readable(OneTrackFile(notes, 6, 3));
  const std::string written = TripletNotes(*compound->GetStaff(0));
  EXPECT_EQ(written.find('t'), std::string::npos) << written;
}

TEST(ReadableTriplets, ATripletOfFlaggedNotesIsBeamedOnItsOwn) {
  // Serves as the expected value for both marks: the triplet group in every case, and the beam
  // where the notes have flags.
  const std::vector<int> parts = {kGroupPartFirst, kGroupPartMiddle, kGroupPartEnd};
  const std::vector<int> none = {kGroupPartNone, kGroupPartNone, kGroupPartNone};
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Beats;
    int BeatPower;
    // In the 2/2 case the beat is 384 long and also holds the eighths at 192 and 288, so the beam
    // has to end with the third member instead of running on through the beat.
    std::vector<int> Beams;  // of the triplet's members
  } kCases[] = {
      {"three eighths filling a beat", OnThirds({{0, 0, 60}, {0, 1, 62}, {0, 2, 64}, {1, 0, 65}}),
       4, 2, parts},
      {"three sixteenths before an eighth",
       {{0, 60, 32}, {32, 62, 32}, {64, 64, 32}, {96, 65, 96}, {192, 67, 576}},
       4,
       2,
       parts},
      {"three eighths in a beat of a half note, before two straight ones",
       {{0, 60, 64}, {64, 62, 64}, {128, 64, 64}, {192, 65, 96}, {288, 67, 96}, {384, 69, 384}},
       2,
       1,
       parts},
      {"quarter triplets have no flags to beam",
       {{0, 60, 128}, {128, 62, 128}, {256, 64, 128}, {384, 65, 384}},
       4,
       2,
       none},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TMusicScore> score =
        Readable(OneTrackFile(c.Notes, c.Beats, c.BeatPower));
    std::vector<int> beams;
    std::vector<int> triplets;
    for (const auto& item : score->GetStaff(0)->Items) {
      // This check must come before the cast below, which is unchecked and meant for items with a
      // duration.
      if (!item->IsDurational()) continue;
      const auto& note = static_cast<const TSongNote&>(*item);
      // Only triplet members are collected, so a neighbour wrongly drawn into the group makes the
      // lists longer than three and fails the comparison.
      if (note.TripletPart == kGroupPartNone) continue;
      beams.push_back(note.BeamPart);
      triplets.push_back(note.TripletPart);
    }
    // Checked for quarter triplets too: they carry no beam but still form a group with a first,
    // middle and end.
    EXPECT_EQ(triplets, parts);
    EXPECT_EQ(beams, c.Beams);
  }
}

// The last argument, 9, is the MIDI drum channel counted from zero. Bass drum key 36 is expected
// as 65 and snare key 38 as 72; the stroke at 768 opens the second bar and is cut off by FirstBar.
TEST(ReadableTriplets, ADrumFillInTripletsIsWrittenAsOne) {
  // Snare strokes on the thirds of the last beat, after quarter hits on the bass drum.
  const std::vector<TNote> notes = {{0, 36, 96},   {192, 36, 96}, {384, 36, 96}, {576, 38, 60},
                                    {640, 38, 60}, {704, 38, 60}, {768, 49, 192}};
  const std::unique_ptr<TMusicScore> score = Readable(OneTrackFile(notes, 4, 2, 9));
  // The drums stand on their lines' keys: the bass drum's and the snare's.
  EXPECT_EQ(FirstBar(*score->GetStaff(0)), "65:192 65:192 65:192 72:64t 72:64t 72:64t");
}

// The left-hand chords last 384 ticks, across the triplet and the beat after it. They must stay
// whole, neither split at 192 nor given triplet values.
TEST(ReadableTriplets, TheOtherHandHeldThroughATripletKeepsItsLength) {
  std::vector<TNote> notes = OnThirds({{0, 0, 72}, {0, 1, 74}, {0, 2, 76}});
  notes.push_back({192, 77, 576});
  notes.push_back({0, 36, 384});
  notes.push_back({0, 43, 384});
  notes.push_back({384, 36, 384});
  notes.push_back({384, 43, 384});  // chords in the left hand: two hands, not one line
  const std::unique_ptr<TMusicScore> score = Readable(OneTrackFile(notes));
  ASSERT_EQ(score->StaffCount(), 3);
  EXPECT_EQ(FirstBar(*score->GetStaff(0)), "72:64t 74:64t 76:64t 77:576");
  EXPECT_EQ(FirstBar(*score->GetStaff(1)), "36,43:384 36,43:384");
}

// Goes through BuildImportInstructions and ConvertToNotation instead of the readable path. The
// same thirds then land on multiples of 24, where 64 rounds to 72. The 12 characters compared
// include the blank after the second note, so a longer number or a triplet mark there would fail.
TEST(ReadableTriplets, TheExactConversionWritesNoTriplets) {
  const SmfBytes bytes = OneTrackFile(OnThirds({{0, 0, 60}, {0, 1, 62}, {0, 2, 64}, {1, 0, 65}}));
  TRecordingUi ui;
  const std::unique_ptr<TSMFData> data = ParseSmf(bytes);
  TImportInstructionList list;
  BuildImportInstructions(*data, true, 16, list);
  const std::unique_ptr<TMusicScore> score = ConvertToNotation(*data, list);
  const std::string notes = TripletNotes(*score->GetStaff(0));
  EXPECT_EQ(notes.find('t'), std::string::npos) << notes;
  // On its grid of thirty-seconds the second third falls on 72.
  EXPECT_EQ(FirstBar(*score->GetStaff(0)).substr(0, 12), "60:72 62:72 ");
}

// The end at 40 would move to the third at 64, but key 60 starts again at 48 and stops it there;
// with key 62 in that place it reaches 64. The end at 96 lies midway between 64 and 128 and goes
// up to 128.
TEST(ReadableTriplets, AnEndMovedToAThirdStopsAtTheKeysNextNote) {
  // A span of quarter triplets from tick 0; the key struck again on a sixteenth inside it.
  const TTripletSpans spans = {{0, 192}};
  const TPassageGrids grids = {{0, 48}};
  const struct {
    const char* Name;
    std::vector<TFileNote> Notes;
    std::vector<int> Ends;
  } kCases[] = {
      {"the next note of the key comes first", {{0, 40, 60}, {48, 96, 60}}, {48, 128}},
      {"another key may sound on", {{0, 40, 60}, {48, 96, 62}}, {64, 128}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // FitEndsToTriplets changes the ends in place, so it works on a copy of the constant case.
    std::vector<TFileNote> notes = c.Notes;
    FitEndsToTriplets(notes, grids, spans);
    std::vector<int> ends;
    for (const TFileNote& note : notes) ends.push_back(note.End);
    EXPECT_EQ(ends, c.Ends);
  }
}

}  // namespace
}  // namespace ql::test
