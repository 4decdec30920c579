/*
 * Checks notes and rests, which share duration, attributes, stem, beam, triplet and lyric settings
 * but differ in how they are placed. Most tests are tables: an item is built from a duration code
 * and a word of attribute bits, further settings go through setters, and a derived value is
 * compared. Out-of-range values may be clamped, wrapped or ignored, depending on the field. Stem
 * and tie directions have a default that follows from the staff position, where larger numbers lie
 * lower. The last tests cover copying between kinds, and visibility.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "notation/bar_line.h"
#include "notation/chord.h"
#include "notation/song_note.h"

namespace ql {
namespace {

using A = TSongNote::TAttribute;

// Turns bit numbers into the attribute word. The TAttribute values are bit positions and not
// masks, so passing one straight to a constructor would set the wrong bits.
uint16_t Attrs(std::initializer_list<int> bits) {
  uint16_t word = 0;
  for (int bit : bits) word = static_cast<uint16_t>(word | 1u << bit);
  return word;
}

TEST(SongNote, DurationFollowsCodeDotsTripletsAndGrace) {
  struct Case {
    int Code;
    std::initializer_list<int> Attributes;
    int Triplet;
    int Ticks;
  };
  // Each step down the codes halves the 768 ticks of a whole. A dot adds a half and a double dot a
  // half and a quarter: 192 + 96 + 48 = 336. A triplet then takes two thirds, so a dotted quarter
  // gives 288 * 2 / 3 = 192. Grace makes the length 0 whatever else is set.
  const Case cases[] = {
      {kDurationWhole, {}, 0, 768},
      {kDurationHalf, {}, 0, 384},
      {kDurationQuarter, {}, 0, 192},
      {kDurationQuarter, {A::Dotted}, 0, 288},
      {kDurationQuarter, {A::DoubleDotted}, 0, 336},
      {kDurationQuarter, {}, kGroupPartFirst, 128},
      {kDurationQuarter, {A::Dotted}, kGroupPartEnd, 192},
      {kDurationQuarter, {A::Grace}, 0, 0},
      {kDurationQuarter, {A::Grace, A::Dotted}, kGroupPartMiddle, 0},
      {kDurationEighth, {}, kGroupPartMiddle, 64},
      {kDurationSixtyfourth, {A::DoubleDotted}, 0, 21},  // 12 + 6 + 3
      {kDurationSixtyfourth, {}, kGroupPartFirst, 8},
      {15, {}, 0, 0},  // codes beyond the list still give a defined length
  };
  for (const Case& c : cases) {
    TMusicNote note(0, c.Code, Attrs(c.Attributes));
    note.SetTripletPart(c.Triplet);
    EXPECT_EQ(note.GetDuration(), c.Ticks) << "code " << c.Code << " triplet " << c.Triplet;
    TRestNote rest(c.Code, Attrs(c.Attributes));
    rest.SetTripletPart(c.Triplet);
    EXPECT_EQ(rest.GetDuration(), c.Ticks) << "rest code " << c.Code;
  }
}

TEST(SongNote, ExplicitRestLengthOverridesTheWrittenValue) {
  TRestNote rest(kDurationWhole);
  EXPECT_FALSE(rest.HasExplicitLength());
  // The lowest bit marks an explicit length and the 15 above it hold the ticks: 768 * 2 + 0 =
  // 1536.
  EXPECT_EQ(rest.LengthWord, 1536);
  EXPECT_EQ(rest.ExplicitLength(), 768);
  EXPECT_EQ(rest.GetDuration(), 768);

  rest.SetExplicitLength(3, kDurationQuarter);  // a bar of 3/4
  EXPECT_EQ(rest.LengthWord, 576 * 2 + 1);
  EXPECT_TRUE(rest.HasExplicitLength());
  EXPECT_EQ(rest.GetDuration(), 576);
  rest.SetTripletPart(kGroupPartFirst);
  rest.SetAttribute(A::Dotted);
  EXPECT_EQ(rest.GetDuration(), 576);  // the length is meant as it stands

  // The triplet part and the dot are still set, so the written value counts again with both: 768 *
  // 3 / 2 = 1152, and two thirds of that is 768.
  rest.ClearExplicitLength();
  EXPECT_EQ(rest.GetDuration(), 768);

  // 15 bits of ticks: a longer length is cut to the longest the word holds, never wrapped.
  rest.SetExplicitLength(100, kDurationWhole);
  // The request was 100 * 768 = 76800 ticks, while 15 bits reach only 32767.
  EXPECT_EQ(rest.ExplicitLength(), TRestNote::kMaxExplicitLength);
  rest.SetExplicitLength(-2, kDurationWhole);
  EXPECT_EQ(rest.ExplicitLength(), 0);
  // A length cut to zero is still an explicit one, so the rest does not go back to its written
  // value.
  EXPECT_TRUE(rest.HasExplicitLength());
}

TEST(SongNote, RestPositionHangsFromItsGlyph) {
  struct Case {
    int Code, Offset, Position;
  };
  // The position is the offset plus an amount that belongs to the duration code, such as -2 for a
  // whole and 3 for a sixty-fourth rest: 6 - 2 = 4 and -4 + 3 = -1.
  const Case cases[] = {
      {kDurationWhole, 0, -2},        {kDurationHalf, 0, 0},      {kDurationQuarter, 0, 0},
      {kDurationEighth, 0, -1},       {kDurationSixteenth, 0, 1}, {kDurationThirtysecond, 0, 1},
      {kDurationSixtyfourth, 0, 3},   {kDurationWhole, 6, 4},     {kDurationQuarter, -5, -5},
      {kDurationSixtyfourth, -4, -1},
  };
  for (const Case& c : cases) {
    TRestNote rest(c.Code);
    rest.SetRestOffset(c.Offset);
    EXPECT_EQ(rest.GetStaffPosition(), c.Position) << "code " << c.Code;
    EXPECT_EQ(rest.GetTopPosition(), c.Position - 2) << "code " << c.Code;
    EXPECT_EQ(rest.GetBottomPosition(), c.Position + 2) << "code " << c.Code;
  }
}

TEST(SongNote, RestOffsetIsASigned12BitValue) {
  TRestNote rest;
  // The low 12 bits are kept and bit 11 is the sign: 0x7805 leaves 0x805, which is 2053 - 4096 =
  // -2043, and -2049 leaves 0x7FF, which is 2047.
  for (auto [given, kept] : {std::pair{7, 7},
                             {-7, -7},
                             {2047, 2047},
                             {2048, -2048},
                             {0x0FFF, -1},
                             {0x7805, -2043},
                             {-2049, 2047}}) {
    rest.SetRestOffset(given);
    EXPECT_EQ(rest.RestOffset, kept) << given;
  }
}

TEST(SongNote, SetAttributeKeepsOneOfEachExclusivePair) {
  struct Case {
    int Before, Set;
    uint16_t After;
  };
  const Case cases[] = {
      {A::DoubleDotted, A::Dotted, Attrs({A::Dotted})},
      {A::Dotted, A::DoubleDotted, Attrs({A::DoubleDotted})},
      {A::Staccato, A::Tenuto, Attrs({A::Tenuto})},
      {A::Tenuto, A::Staccato, Attrs({A::Staccato})},
      {A::Attribute10, A::Attribute11, Attrs({A::Attribute11})},
      {A::Attribute11, A::Attribute10, Attrs({A::Attribute10})},
      {A::Staccato, A::Accent, Attrs({A::Staccato, A::Accent})},
      {A::Dotted, A::Tenuto, Attrs({A::Dotted, A::Tenuto})},
  };
  for (const Case& c : cases) {
    TMusicNote note;
    note.SetAttribute(c.Before);
    note.SetAttribute(c.Set);
    EXPECT_EQ(note.Attributes, c.After) << c.Before << " then " << c.Set;
  }
  TMusicNote note(0, kDurationQuarter, Attrs({A::Accent}));
  // The word has bits 0 to 15 and numbers outside are ignored, so the accent remains the only bit
  // set.
  note.SetAttribute(16);
  note.SetAttribute(-1);
  note.ClearAttribute(16);
  EXPECT_EQ(note.Attributes, Attrs({A::Accent}));
  EXPECT_FALSE(note.HasAttribute(16));
  note.ClearAttribute(A::Accent);
  EXPECT_EQ(note.Attributes, 0);
}

TEST(SongNote, ANewNoteTiesAwayFromTheCentreAndHasNoParts) {
  // The centre counts with the lower half, so position 0 ties down and -1 ties up.
  for (auto [position, tieDown] : {std::pair{0, true}, {5, true}, {-1, false}}) {
    TMusicNote note(position, kDurationEighth, Attrs({A::Staccato}), kAccidentalFlat);
    EXPECT_EQ(note.TieDown, tieDown) << position;
    EXPECT_EQ(note.Position, position);
    EXPECT_EQ(note.DurationCode, kDurationEighth);
    EXPECT_EQ(note.Attributes, Attrs({A::Staccato}));
    EXPECT_EQ(note.Accidental, kAccidentalFlat);
    EXPECT_FALSE(note.HeadShifted);
    EXPECT_EQ(note.ExtraAccidentalSpacing + note.ExtraNoteSpacing, 0);
    EXPECT_EQ(note.StemDirection + note.BeamPart + note.TripletPart + note.LyricSyllable, 0);
  }
  TMusicNote far(300);
  EXPECT_EQ(far.Position, 127);  // a signed byte holds no more
}

TEST(SongNote, StemSignFollowsDirectionOrPosition) {
  struct Case {
    int Position, Direction, Sign;
  };
  // Without a direction of its own, a note at a position above 0 gets 1, while position 0 still
  // gives -1. A set direction wins over the position, and so does the 3 in the last row, since
  // position 5 alone would give 1.
  const Case cases[] = {
      {0, kStemDefault, -1}, {1, kStemDefault, 1}, {-3, kStemDefault, -1},
      {-3, kStemUp, 1},      {5, kStemDown, -1},   {5, 3, -1},
  };
  for (const Case& c : cases) {
    TMusicNote note(c.Position);
    note.SetStemDirection(c.Direction);
    EXPECT_EQ(note.StemSign(), c.Sign) << c.Position << " " << c.Direction;
  }
  for (auto [sign, direction] : {std::pair{0, kStemDefault}, {-4, kStemDown}, {9, kStemUp}}) {
    TMusicNote note;
    // Starting from up makes sure that a sign of 0 resets the direction and does not just leave it
    // alone.
    note.SetStemDirection(kStemUp);
    note.SetStemDirectionBySign(sign);
    EXPECT_EQ(note.StemDirection, direction) << sign;
  }
  // A rest decides by its glyph's position.
  TRestNote rest(kDurationSixtyfourth);
  // Without an offset this rest sits at position 3, below the centre, which gives 1.
  EXPECT_EQ(rest.StemSign(), 1);
}

TEST(SongNote, TieAndSlurDirectionsAreSetOrDerived) {
  // Position 3 makes TieDown true from the start, yet the direction counts as derived until
  // TieDirectionSet is present.
  TMusicNote note(3);
  EXPECT_EQ(note.TieDirection(), kCurveDerived);
  note.SetTieDirection(kCurveUp);
  EXPECT_TRUE(note.HasAttribute(A::TieDirectionSet));
  EXPECT_FALSE(note.TieDown);
  EXPECT_EQ(note.TieDirection(), kCurveUp);
  note.SetTieDirection(kCurveDown);
  EXPECT_EQ(note.TieDirection(), kCurveDown);
  note.SetTieDirection(kCurveDerived);
  EXPECT_FALSE(note.HasAttribute(A::TieDirectionSet));
  EXPECT_TRUE(note.TieDown);  // kept for the audit to recompute
  note.SetTieDirection(3);
  EXPECT_EQ(note.TieDirection(), kCurveDerived);

  EXPECT_EQ(note.SlurDirection(), kCurveDerived);
  note.SetSlurDirection(kCurveDown);
  EXPECT_TRUE(note.HasAttribute(A::SlurDirectionSet));
  EXPECT_EQ(note.SlurDirection(), kCurveDown);
  note.SetSlurDirection(kCurveUp);
  EXPECT_FALSE(note.SlurDown);
  note.SetSlurDirection(kCurveDerived);
  EXPECT_EQ(note.SlurDirection(), kCurveDerived);
  EXPECT_EQ(note.Attributes, 0);
}

TEST(SongNote, LyricsGoToNotesThatStartASound) {
  struct Case {
    int Syllable;
    std::initializer_list<int> Attributes;
    bool Takes;
  };
  // The default refuses a syllable to a grace note and to a note tied or slurred in; ties and
  // slurs going out do not matter. kSyllableAlways wins over an incoming tie, and kSyllableNever
  // refuses even a plain note.
  const Case cases[] = {
      {kSyllableDefault, {}, true},
      {kSyllableDefault, {A::TieIn}, false},
      {kSyllableDefault, {A::SlurIn}, false},
      {kSyllableDefault, {A::Grace}, false},
      {kSyllableDefault, {A::TieOut, A::SlurOut}, true},
      {kSyllableAlways, {A::TieIn}, true},
      {kSyllableNever, {}, false},
      {3, {}, true},  // no such setting: the default decides
  };
  for (const Case& c : cases) {
    TMusicNote note(0, kDurationQuarter, Attrs(c.Attributes));
    note.SetLyricSyllable(c.Syllable);
    EXPECT_EQ(note.TakesLyric(), c.Takes) << c.Syllable << " " << note.Attributes;
  }
  TRestNote rest;
  EXPECT_FALSE(rest.TakesLyric());
  rest.SetLyricSyllable(kSyllableAlways);
  EXPECT_TRUE(rest.TakesLyric());
}

TEST(SongNote, FlagsAndOwnStem) {
  struct Case {
    int Code;
    std::initializer_list<int> Attributes;
    int Beam;
    int Flags;
    bool OwnStem;
  };
  // The eighth has one flag and the sixty-fourth four, while code 7, past the list, has none.
  // Being in a beam or a chord takes away the note's own stem but not its flag count, so the
  // beamed sixteenth still reports 2.
  const Case cases[] = {
      {kDurationWhole, {}, 0, 0, false},
      {kDurationHalf, {}, 0, 0, true},
      {kDurationQuarter, {}, 0, 0, true},
      {kDurationEighth, {}, 0, 1, true},
      {kDurationSixtyfourth, {}, 0, 4, true},
      {kDurationSixteenth, {}, kGroupPartMiddle, 2, false},
      {kDurationEighth, {A::ChordMember}, 0, 1, false},
      {7, {}, 0, 0, true},
  };
  for (const Case& c : cases) {
    TMusicNote note(0, c.Code, Attrs(c.Attributes));
    note.SetBeamPart(c.Beam);
    EXPECT_EQ(note.FlagCount(), c.Flags) << "code " << c.Code;
    EXPECT_EQ(note.HasOwnStem(), c.OwnStem) << "code " << c.Code;
  }
}

TEST(SongNote, AccidentalColumns) {
  struct Case {
    int Accidental, Spacing;
    bool TieIn;
    int Columns;
  };
  // The width is 2 for a double flat and 1 for the other accidentals, plus the extra spacing: 2 +
  // 3 = 5. A note tied in counts no accidental, yet its spacing remains: 0 + 2 = 2.
  const Case cases[] = {
      {kAccidentalNone, 0, false, 0},       {kAccidentalSharp, 0, false, 1},
      {kAccidentalNatural, 0, false, 1},    {kAccidentalDoubleSharp, 0, false, 1},
      {kAccidentalDoubleFlat, 0, false, 2}, {kAccidentalDoubleFlat, 3, false, 5},
      {kAccidentalFlat, 2, true, 2},        {kAccidentalNone, 15, false, 15},
  };
  for (const Case& c : cases) {
    TMusicNote note(0, kDurationQuarter, c.TieIn ? Attrs({A::TieIn}) : 0, c.Accidental);
    note.SetExtraAccidentalSpacing(c.Spacing);
    EXPECT_EQ(note.AccidentalColumns(), c.Columns) << c.Accidental << " " << c.Spacing;
  }
  TRestNote rest;
  rest.SetExtraAccidentalSpacing(4);
  EXPECT_EQ(rest.AccidentalColumns(), 0);
}

TEST(SongNote, ASingleNoteIsItsOwnChord) {
  // A lone note answers the chord queries as a chord of one, so a caller can loop over
  // GetNoteCount and GetNote without asking which it has. Index 1 is past the end and gives null.
  TMusicNote note(-2, kDurationHalf);
  EXPECT_EQ(note.GetNoteCount(), 1);
  EXPECT_EQ(note.GetNote(0), &note);
  EXPECT_EQ(note.GetNote(1), nullptr);
  EXPECT_EQ(note.FindNoteAt(-2), &note);
  EXPECT_EQ(note.FindNoteAt(2), nullptr);
  EXPECT_EQ(note.FirstNote(), &note);
  EXPECT_EQ(note.LastNote(), &note);
  EXPECT_EQ(note.HeadColumns(), 1);
  EXPECT_FALSE(note.HasMixedDurations());
  EXPECT_FALSE(note.HasSplitStem());
  EXPECT_EQ(note.GetTopPosition(), -2);
  EXPECT_EQ(note.GetBottomPosition(), -2);
  EXPECT_TRUE(note.IsNote() && note.HasPitches() && note.IsDurational());
  EXPECT_FALSE(note.HasRest());
  EXPECT_EQ(note.AsRest(), nullptr);
  note.SetStaffPosition(4);
  EXPECT_EQ(note.Position, 4);

  TRestNote rest;
  EXPECT_EQ(rest.AsRest(), &rest);
  EXPECT_TRUE(rest.HasRest() && rest.IsDurational());
  EXPECT_FALSE(rest.IsNote() || rest.HasPitches());
  EXPECT_EQ(rest.GetNoteCount(), 0);
  EXPECT_EQ(rest.HeadColumns(), 0);
}

TEST(SongNote, GroupPartsByKind) {
  TMusicNote note;
  note.SetGroupPart(kGroupBeam, kGroupPartMiddle);
  note.SetGroupPart(kGroupTriplet, kGroupPartEnd);
  // Kind 2 is neither beam nor triplet; were it taken for one of them, a part below would read
  // kGroupPartFirst.
  note.SetGroupPart(2, kGroupPartFirst);
  EXPECT_EQ(note.BeamPart, kGroupPartMiddle);
  EXPECT_EQ(note.TripletPart, kGroupPartEnd);
}

// Copying takes what the source kind has in common with the target, and nothing else.
TEST(SongNote, CopyAttributesTakesOnlyWhatBothKindsHave) {
  TRestNote rest(kDurationHalf, Attrs({A::Dotted, A::Accent}));
  rest.Visibility = kVisibilityNever;
  rest.ItemColor = 2;
  rest.SetBeamPart(kGroupPartFirst);
  rest.SetTripletPart(kGroupPartEnd);
  rest.SetStemDirection(kStemUp);
  rest.SlurDown = true;
  rest.SetExtraAccidentalSpacing(3);
  rest.SetExtraNoteSpacing(4);
  rest.SetLyricSyllable(kSyllableNever);
  rest.SetExplicitLength(2, kDurationHalf);
  rest.SetRestOffset(-3);

  TMusicNote note(-5, kDurationEighth, 0, kAccidentalSharp);
  // Position -5 ties up, and copying from a rest must leave that as it is, so TieDown is checked
  // again after the copy.
  ASSERT_FALSE(note.TieDown);
  note.CopyAttributes(rest);
  EXPECT_EQ(note.Visibility, kVisibilityNever);
  EXPECT_EQ(note.ItemColor, 2);
  EXPECT_EQ(note.DurationCode, kDurationHalf);
  EXPECT_EQ(note.Attributes, rest.Attributes);
  EXPECT_EQ(note.BeamPart, kGroupPartFirst);
  EXPECT_EQ(note.TripletPart, kGroupPartEnd);
  EXPECT_EQ(note.StemDirection, kStemUp);
  EXPECT_TRUE(note.SlurDown);
  EXPECT_EQ(note.ExtraAccidentalSpacing, 3);
  EXPECT_EQ(note.ExtraNoteSpacing, 4);
  // The rest had kSyllableNever, so the lyric setting is not among the copied fields.
  EXPECT_EQ(note.LyricSyllable, kSyllableDefault);
  EXPECT_FALSE(note.TieDown);
  EXPECT_EQ(note.Position, -5);
  EXPECT_EQ(note.Accidental, kAccidentalSharp);

  TRestNote other;
  other.CopyAttributes(rest);
  EXPECT_EQ(other.LengthWord, rest.LengthWord);
  EXPECT_EQ(other.RestOffset, -3);
  TRestNote fromNote;
  fromNote.CopyAttributes(note);
  // The note has no length word to pass on, although its own duration came from a rest with an
  // explicit one, so the default stays.
  EXPECT_EQ(fromNote.LengthWord, TRestNote::kDefaultLengthWord);
  EXPECT_EQ(fromNote.DurationCode, kDurationHalf);

  TMusicNote tied(4);  // ties down
  // Position -4 starts with the tie up, so the true below can only come from the copied note.
  TMusicNote target(-4);
  target.CopyAttributes(tied);
  EXPECT_TRUE(target.TieDown);

  TBarLineData bar;
  bar.Visibility = kVisibilityOnTopStaff;
  // A bar line has a visibility to give but no duration code, so the target stays a quarter.
  target.CopyAttributes(bar);
  EXPECT_EQ(target.Visibility, kVisibilityOnTopStaff);
  EXPECT_EQ(target.DurationCode, kDurationQuarter);
}

TEST(SongNote, RestChordCopiesAsARest) {
  TRestChord restChord;
  restChord.SetExplicitLength(1, kDurationWhole);
  TRestNote rest;
  // A chord that contains a rest must be recognised as a source of the length word, just like a
  // plain rest.
  rest.CopyAttributes(restChord);
  EXPECT_TRUE(rest.HasExplicitLength());
}

TEST(SongNote, VisibilityAndColour) {
  TMusicNote note;
  EXPECT_TRUE(note.IsVisible(false));
  EXPECT_EQ(note.EffectiveColor(kColorInactiveStaff, false), kColorInactiveStaff);
  note.Visibility = kVisibilityOnTopStaff;
  // The argument says whether the item is on the top staff, where this setting lets it show.
  EXPECT_TRUE(note.IsVisible(true));
  EXPECT_FALSE(note.IsVisible(false));
  EXPECT_EQ(note.EffectiveColor(kColorActiveStaff, false), kColorHiddenNotation);
  note.ItemColor = 3;
  // The item's own colour wins even over the colour for hidden notation. It counts from 1, so 3 is
  // kColorHighlight1 + 3 - 1.
  EXPECT_EQ(note.EffectiveColor(kColorActiveStaff, false), kColorHighlight1 + 2);
}

}  // namespace
}  // namespace ql
