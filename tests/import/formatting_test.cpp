#include <gtest/gtest.h>

#include <memory>

#include "import/format_imported.h"
#include "import/format_steps.h"
#include "import/staff_utilities.h"
#include "import_test_support.h"
#include "notation/chord.h"
#include "notation/item_clearance.h"
#include "notation/pitch.h"
#include "notation/signatures.h"
#include "notation_checks.h"
#include "recording_ui.h"

namespace ql::test {
namespace {

// The formatted first staff of a file whose conductor track may carry time signatures.
struct TFormatted {
  std::unique_ptr<TMusicScore> Score;
  TMusicStaff& Staff(int i = 0) { return *Score->GetStaff(i); }
};

TFormatted Format(const std::vector<SmfBytes>& tracks) {
  auto data = ParseSmf(WriteSmf(1, 192, tracks));
  TImportInstructionList list;
  BuildImportInstructions(*data, true, 16, list);
  return {ConvertToNotation(*data, list)};
}

SmfBytes Conductor(int beats = 0, int power = 2) {
  TSmfTrackWriter track;
  if (beats) TimeSignature(track, 0, beats, power);
  return track.EndOfTrack().bytes();
}

TEST(Formatting, BarsBeatsAndRests) {
  const struct {
    const char* Name;
    int Beats, Power;
    std::vector<TPlayedNote> Notes;
    const char* Staff;
  } kCases[] = {
      {"a whole note on beat 3 is tied across the bar",
       0,
       2,
       {{384, 60, 768}},
       "C T r384 n6:384~ | n6:384 r384"},
      {"a note absorbs a short rest up to the beat",
       0,
       2,
       {{0, 60, 96}, {48, 62, 48}},
       "C T n6:144 n5:48 r576"},
      {"off the beat a note ends on the beat, and reaches the next over a short rest",
       0,
       2,
       {{96, 60, 192}},
       "C T r96 n6:96~ n6:192 r384"},
      {"a bar of rests is one whole-bar rest",
       3,
       2,
       {{0, 60, 576}, {576, 62, 576}},
       "C T n6:576 | r576 | n5:576"},
      {"compound beats of dotted quarters",
       6,
       3,
       {{96, 60, 288}, {96, 62, 480}},
       "C T r96 n6:192~ n6:192 n5:96~ | n5:384 r192"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFormatted formatted = Format({Conductor(c.Beats, c.Power), Melody(c.Notes).bytes()});
    TMusicStaff& staff = formatted.Staff();
    EXPECT_EQ(Describe(staff), c.Staff);
    EXPECT_EQ(BarProblem(staff), "");
    EXPECT_EQ(TieProblem(staff), "");
  }
}

TEST(Formatting, WholeBarRestIsAWholeRestOfTheBar) {
  TFormatted formatted = Format({Conductor(3, 2), Melody({{576, 62, 576}}).bytes()});
  const auto& rest = static_cast<const TRestNote&>(*formatted.Staff().GetItem(3));
  ASSERT_EQ(Describe(rest), "r576");
  EXPECT_EQ(rest.DurationCode, kDurationWhole);
  EXPECT_FALSE(rest.IsDotted());
}

TEST(Formatting, BeamsWithinBeats) {
  const auto parts = [](const TMusicStaff& staff) {
    std::string text;
    for (const auto& item : staff.Items)
      if (item->IsNote()) text += std::to_string(static_cast<const TSongNote&>(*item).BeamPart);
    return text;
  };
  std::vector<TPlayedNote> eighths;
  for (int i = 0; i < 6; ++i) eighths.push_back({0, 72, 96});
  // 6/8 beams in threes; 3/4 in pairs; a quarter between eighths stands alone.
  EXPECT_EQ(parts(Format({Conductor(6, 3), Melody(eighths).bytes()}).Staff()), "123123");
  EXPECT_EQ(parts(Format({Conductor(3, 2), Melody(eighths).bytes()}).Staff()), "131313");
  EXPECT_EQ(
      parts(
          Format({Conductor(), Melody({{0, 72, 96}, {0, 72, 96}, {0, 72, 192}}).bytes()}).Staff()),
      "130");
  // Beamed notes high on the staff take one stem, down.
  TFormatted high = Format({Conductor(), Melody({{0, 79, 96}, {0, 81, 96}}).bytes()});
  for (const auto& item : high.Staff().Items) {
    if (!item->IsNote()) continue;
    EXPECT_EQ(static_cast<const TSongNote&>(*item).StemDirection, kStemDown);
  }
}

TEST(Formatting, ClefSignaturesAndPadding) {
  // Low notes get a bass clef and are written 12 steps higher.
  TFormatted low = Format({Conductor(), Melody({{0, 48, 768}}).bytes()});
  const auto& clef = static_cast<const TClefData&>(*low.Staff().GetItem(1));
  EXPECT_EQ(clef.ClefType, kClefBass);
  EXPECT_EQ(low.Staff().GetItem(3)->GetStaffPosition(), SpellKey(48, false).Position - 12);

  // Two time signatures at one place leave the second; the key comes from the conductor.
  TSmfTrackWriter conductor;
  TimeSignature(conductor, 0, 3, 2);
  TimeSignature(conductor, 0, 2, 2);
  KeySignature(conductor, 0, 2);
  conductor.EndOfTrack();
  TFormatted two =
      Format({conductor.bytes(), Melody({{0, 62, 384}}).bytes(), Melody({{0, 66, 1536}}).bytes()});
  EXPECT_EQ(two.Staff().CountOfType(kTimeSignatureItem), 1);
  EXPECT_EQ(static_cast<const TTimeSignatureData&>(*two.Staff().GetItem(3)).Beats, 2);
  EXPECT_EQ(Describe(two.Staff()), "C K T n5:384 | r384 | r384 | r384");
  // The shorter staff is padded to the longer one; F sharp needs no sign in D major.
  EXPECT_EQ(TotalDuration(two.Staff(0)), TotalDuration(two.Staff(1)));
  EXPECT_EQ(two.Staff(1).GetItem(4)->GetNote(0)->Accidental, kAccidentalNone);
  // The conductor comes last, formatted too.
  EXPECT_STREQ(two.Staff(2).StaffName, "Tempo Track");
  EXPECT_EQ(two.Staff(2).BoundaryTop, -14);
}

// Signatures that change at a bar line stand after it, and a time signature that the bar
// already has is not written again.
TEST(Formatting, SignaturesAtBarLines) {
  const struct {
    const char* Name;
    std::vector<int> Sharps;   // a key at the start of each bar, 99 for none
    std::vector<int> Fourths;  // a 4/4 signature at the start of each bar, 0 for none
    const char* Staff;
  } kCases[] = {
      {"a key change in bar 2", {0, 2}, {1}, "C T n0:768 | K n0:768"},
      {"4/4 again in bars 2 and 3", {0}, {1, 1, 1}, "C T n0:768 | n0:768 | n0:768"},
      {"a key change with 4/4 again", {0, 2}, {1, 1}, "C T n0:768 | K n0:768"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TSmfTrackWriter conductor;
    const std::size_t bars = std::max(c.Sharps.size(), c.Fourths.size());
    uint32_t delta = 0;
    for (std::size_t bar = 0; bar < bars; ++bar) {
      if (bar < c.Fourths.size() && c.Fourths[bar]) {
        TimeSignature(conductor, delta, 4, 2);
        delta = 0;
      }
      if (bar < c.Sharps.size() && c.Sharps[bar] != 99) {
        KeySignature(conductor, delta, c.Sharps[bar]);
        delta = 0;
      }
      delta += 768;
    }
    conductor.EndOfTrack();
    std::vector<TPlayedNote> notes;
    for (std::size_t bar = 0; bar < bars; ++bar) notes.push_back({0, 71, 768});
    TFormatted formatted = Format({conductor.bytes(), Melody(notes).bytes()});
    EXPECT_EQ(Describe(formatted.Staff()), c.Staff);
    EXPECT_EQ(BarProblem(formatted.Staff()), "");
  }
}

// Two time signatures at one time that a tempo keeps apart on the conductor: the first
// lasts for nothing and must not end a bar, even where it alone would have ended one.
TEST(Formatting, SignaturesAtOneTimeApartOnTheConductor) {
  const struct {
    const char* Name;
    int Beats;  // of the second signature, in quarters
    const char* Staff;
  } kCases[] = {
      {"4/4 again after a moment of 1/4", 4, "C T n0:384~ n0:96~ n0:288 | n0:768"},
      {"3/4 after a moment of 1/4", 3,
       "C T n0:384~ n0:96~ T n0:96~ | n0:192 n0:384~ | n0:384 r192"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TSmfTrackWriter conductor;
    TimeSignature(conductor, 0, 4, 2);
    TimeSignature(conductor, 480, 1, 2);
    conductor.Tempo(0, 500000);
    TimeSignature(conductor, 0, c.Beats, 2);
    conductor.EndOfTrack();
    TFormatted formatted =
        Format({conductor.bytes(), Melody({{0, 71, 768}, {0, 71, 768}}).bytes()});
    EXPECT_EQ(Describe(formatted.Staff()), c.Staff);
    EXPECT_EQ(BarProblem(formatted.Staff()), "");
  }
}

TEST(Formatting, BoundariesFollowTheExtents) {
  // C7 stands far above the staff: its head reaches -17, its stem crosses down to 1.
  TFormatted high =
      Format({Conductor(), Melody({{0, 96, 768}}).bytes(), Melody({{0, 60, 192}}).bytes()});
  EXPECT_EQ(high.Staff(0).BoundaryTop, -15 - 2 - 4);  // the first staff keeps 4 more above
  EXPECT_EQ(high.Staff(0).BoundaryBottom, 10);
  EXPECT_EQ(high.Staff(1).BoundaryTop, -10);
}

TEST(Formatting, AccidentalsInForce) {
  TMusicStaff staff;
  auto add = [&](std::unique_ptr<TNotatedItem> item) {
    staff.InsertItem(std::move(item), staff.LastIndex());
  };
  add(std::make_unique<TKeyData>(0, 1 << kLetterF));  // G major
  const int f = SpellKey(65, false).Position;
  add(std::make_unique<TMusicNote>(f, kDurationQuarter, 0, kAccidentalSharp));
  add(std::make_unique<TMusicNote>(f, kDurationQuarter, 0, kAccidentalNatural));
  add(std::make_unique<TMusicNote>(f - 7, kDurationQuarter, 0, kAccidentalNatural));
  add(std::make_unique<TBarLineData>());
  // A chord writing F natural and F sharp keeps both signs.
  auto chord = std::make_unique<TChordData>();
  std::unique_ptr<TMusicNote> low =
      std::make_unique<TMusicNote>(f, kDurationQuarter, 0, kAccidentalSharp);
  std::unique_ptr<TMusicNote> high =
      std::make_unique<TMusicNote>(f - 7, kDurationQuarter, 0, kAccidentalNatural);
  chord->AddNote(low);
  chord->AddNote(high);
  add(std::move(chord));
  add(std::make_unique<TMusicNote>(f, kDurationQuarter, 0, kAccidentalSharp));

  SetAccidentalModes(staff, false);
  const auto accidental = [&](int i, int n = 0) {
    return staff.GetItem(i)->GetNote(n)->Accidental;
  };
  EXPECT_EQ(accidental(2), kAccidentalNone);     // the key's sharp
  EXPECT_EQ(accidental(3), kAccidentalNatural);  // cancels it
  EXPECT_EQ(accidental(4), kAccidentalNone);     // the natural holds for every F of the bar
  EXPECT_EQ(accidental(6, 0), kAccidentalSharp);
  EXPECT_EQ(accidental(6, 1), kAccidentalNatural);
  EXPECT_EQ(accidental(7), kAccidentalSharp);  // after the chord's natural F, not redundant
  SetAccidentalModes(staff, true);
  EXPECT_EQ(accidental(2), kAccidentalSharp);
  EXPECT_EQ(accidental(4), kAccidentalNatural);
}

TEST(Formatting, RespellingByKey) {
  TMusicStaff staff;
  auto add = [&](std::unique_ptr<TNotatedItem> item) {
    staff.InsertItem(std::move(item), staff.LastIndex());
  };
  add(std::make_unique<TKeyData>(0b1111111, 0));  // seven flats
  const TSpelledKey b = SpellKey(71, false);
  add(std::make_unique<TMusicNote>(b.Position, kDurationQuarter, 0, b.Accidental));
  add(std::make_unique<TBarLineData>());
  add(std::make_unique<TKeyData>());  // C major: C and C sharp share the letter C
  auto chord = std::make_unique<TChordData>();
  const TSpelledKey c = SpellKey(60, false);
  const TSpelledKey dFlat = SpellKey(61, true);
  chord->InsertNote(std::make_unique<TMusicNote>(c.Position, kDurationQuarter,
                                                 1 << TSongNote::ChordMember, c.Accidental));
  chord->InsertNote(std::make_unique<TMusicNote>(dFlat.Position, kDurationQuarter,
                                                 1 << TSongNote::ChordMember, dFlat.Accidental));
  chord->ArrangeChord();
  add(std::move(chord));

  RespellByKey(staff);
  EXPECT_EQ(staff.GetItem(2)->GetStaffPosition(), b.Position - 1);  // C flat
  EXPECT_EQ(staff.GetItem(2)->GetNote(0)->Accidental, kAccidentalFlat);
  const TNotatedItem& respelled = *staff.GetItem(5);
  ASSERT_EQ(respelled.GetNoteCount(), 2);
  EXPECT_EQ(respelled.FindNoteAt(c.Position)->Accidental, kAccidentalNatural);
  EXPECT_EQ(respelled.FindNoteAt(c.Position - 1)->Accidental, kAccidentalFlat);  // back to D flat
}

TEST(Formatting, OnlyNotesRestsAndChordsContinue) {
  TClefData clef;
  try {
    ContinuationOf(clef);
    ADD_FAILURE() << "a clef was continued";
  } catch (const TPreconditionFailure& failure) {
    EXPECT_STREQ(failure.what(), "Bad Notation");
    EXPECT_STREQ(TPreconditionFailure::kCaption, "Precondition");
  }
  TMusicNote note(3, kDurationHalf, 0, kAccidentalSharp);
  note.StemDirection = kStemUp;
  auto piece = ContinuationOf(note);
  const auto& continued = static_cast<const TMusicNote&>(*piece);
  EXPECT_EQ(continued.Position, 3);
  EXPECT_EQ(continued.Accidental, kAccidentalSharp);
  EXPECT_EQ(continued.StemDirection, kStemUp);
  EXPECT_TRUE(continued.HasAttribute(TSongNote::TieOut));
}

TEST(Formatting, ClearanceOfNotes) {
  const struct {
    int Position, Code, Stem;
    uint16_t Attributes;
    int Above, Below;
  } kCases[] = {
      {2, kDurationQuarter, kStemUp, 0, 2 - 8, 2 + 2},
      {2, kDurationSixteenth, kStemUp, 0, 2 - 10, 2 + 2},
      {-6, kDurationQuarter, kStemUp, 0, -6 - 8, -6 + 2},
      {6, kDurationQuarter, kStemUp, 1 << TSongNote::Staccato, 6 - 8, 6 + 4},
      {6, kDurationQuarter, kStemUp, (1 << TSongNote::Staccato) | (1 << TSongNote::Accent), 6 - 10,
       6 + 6},
      {9, kDurationQuarter, kStemUp, 0, 9 - 10, 9 + 2},  // the stem crosses the centre line
      {2, kDurationWhole, kStemUp, 0, 2 - 2, 2 + 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Position);
    TMusicNote note(c.Position, c.Code, c.Attributes, kAccidentalNone);
    note.StemDirection = static_cast<uint8_t>(c.Stem);
    EXPECT_EQ(ItemClearance(note, -1), c.Above);
    EXPECT_EQ(ItemClearance(note, 1), c.Below);
  }
}

// A split stem points away from the chord on both sides: each outer note reaches its stem.
TEST(Formatting, ClearanceOfASplitStemChord) {
  auto low = std::make_unique<TMusicNote>(4, kDurationQuarter, 0, kAccidentalNone);
  low->StemDirection = kStemDown;
  auto high = std::make_unique<TMusicNote>(-4, kDurationQuarter, 0, kAccidentalNone);
  high->StemDirection = kStemUp;
  TChordData chord(low, high);
  ASSERT_TRUE(chord.HasSplitStem());
  EXPECT_EQ(ItemClearance(chord, -1), -4 - 8);
  EXPECT_EQ(ItemClearance(chord, 1), 4 + 8);
}

}  // namespace
}  // namespace ql::test
