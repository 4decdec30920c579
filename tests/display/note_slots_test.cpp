// The drawing slots of notes, rests, chords and rest-chords: the widths the layout asks
// for and the marks each draws at its x.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/note_glyphs.h"
#include "drawn_line.h"
#include "note_line_fixture.h"

namespace ql {
namespace {

using test::Bit;
using test::kColumn;
using test::kGlyph;
using test::kHead;
using test::kLineX;
using test::TDrawOp;

using NoteSlotsTest = test::NoteLineTest;

// Comes to 15: the multiplication runs first, since 3 / 2 alone would truncate to 1 in integer
// arithmetic.
constexpr int kDotSpace = kGlyph * 3 / 2;  // the space one dot takes

// Builds one item per case, without audit or layout, and asks it for its trailing space with a
// default entry. The score gets no staff, so whatever a case depends on, such as a triplet or beam
// part, is set on the item by hand.
TEST_F(NoteSlotsTest, TrailingSpaceLeavesRoomForDotsFlagsAndLength) {
  struct Case {
    const char* What;
    // Returns a reference into the builder passed in, so the builder has to outlive the item. The
    // lambdas spell out their return type because a deduced one would drop the reference and yield
    // a copy.
    std::function<TSongNote&(test::TStaffBuilder&)> Make;
    bool Proportional;
    int Expected;
  };
  const Case cases[] = {
      // A head width after the head, then a dot and a dotted quarter's length.
      {"dotted quarter",
       [](test::TStaffBuilder& b) -> TSongNote& {
         // 20 for the head width, 15 for the dot and 30 for the length, 65 in all.
         return b.Note(-2, kDurationQuarter, Bit(TSongNote::Dotted));
       },
       true, kHead + kDotSpace + kHead * 3 / 2},
      {"dotted quarter, plain spacing",
       [](test::TStaffBuilder& b) -> TSongNote& {
         // With proportional spacing off the length share of 30 drops out, while the head width
         // and the dot stay: 20 + 15 = 35.
         return b.Note(-2, kDurationQuarter, Bit(TSongNote::Dotted));
       },
       false, kHead + kDotSpace},
      {"dotted quarter rest",
       [](test::TStaffBuilder& b) -> TSongNote& {
         // The same total as the dotted quarter note, 15 + 30 + 20 = 65.
         return b.Make<TRestNote>(kDurationQuarter, Bit(TSongNote::Dotted));
       },
       true, kDotSpace + kHead * 3 / 2 + kHead},
      {"whole note",
       [](test::TStaffBuilder& b) -> TSongNote& { return b.Note(-2, kDurationWhole); }, true,
       kGlyph + 8 * kHead},
      {"half note", [](test::TStaffBuilder& b) -> TSongNote& { return b.Note(-2, kDurationHalf); },
       true, kGlyph + 4 * kHead},
      {"double-dotted half",
       [](test::TStaffBuilder& b) -> TSongNote& {
         // Two dots take 15 pixels apiece, yet the length grows by 3/2 just as for a single dot:
         // 10 + 30 + 4 * 30 = 160.
         return b.Note(-2, kDurationHalf, Bit(TSongNote::DoubleDotted));
       },
       true, kGlyph + 2 * kDotSpace + 4 * (kHead * 3 / 2)},
      {"triplet quarter",
       [](test::TStaffBuilder& b) -> TSongNote& {
         TMusicNote& n = b.Note(-2);
         // Being in a triplet cuts the length share to two thirds, truncated to whole pixels: 20 *
         // 2 / 3 = 13, so 33 in all.
         n.TripletPart = kGroupPartMiddle;
         return n;
       },
       true, kHead + kHead * 2 / 3},
      // The flag of an up stem stands right of the head; down flags and beams do not.
      {"eighth, stem up",
       [](test::TStaffBuilder& b) -> TSongNote& { return b.Note(2, kDurationEighth); }, true,
       kHead + kGlyph},
      {"eighth, stem down",
       [](test::TStaffBuilder& b) -> TSongNote& { return b.Note(-2, kDurationEighth); }, true,
       kHead},
      {"beamed eighth, stem up",
       [](test::TStaffBuilder& b) -> TSongNote& {
         TMusicNote& n = b.Note(2, kDurationEighth);
         // A beam part other than the default takes away the flag's 10 pixels: 20 here against 30
         // for the unbeamed eighth above.
         n.BeamPart = kGroupPartMiddle;
         return n;
       },
       true, kHead},
      {"grace eighth, stem up",
       [](test::TStaffBuilder& b) -> TSongNote& {
         // A grace note counts one glyph width where a full-size eighth counts a head width, then
         // adds its flag: 10 + 10 = 20 instead of 30.
         return b.Note(2, kDurationEighth, Bit(TSongNote::Grace));
       },
       true, kGlyph + kGlyph},
      {"grace rest",
       [](test::TStaffBuilder& b) -> TSongNote& {
         return b.Make<TRestNote>(kDurationQuarter, Bit(TSongNote::Grace));
       },
       true, 0},
  };
  for (const Case& c : cases) {
    // A fresh builder for every case, declared before the item because it owns what the reference
    // points to.
    test::TStaffBuilder builder;
    TSongNote& item = c.Make(builder);
    TMusicScore score;
    // Set before any space is measured, since the expected length share depends on it.
    score.SetProportionalSpacing(c.Proportional);
    TMusicFonts fonts(score.Fonts, test::kSpace, Colors);
    TScoreDrawInfo info(score, fonts);
    TStaffDrawInfo line(info, 0);
    EXPECT_EQ(item.TrailingSpace(line, TLayoutEntry{}), c.Expected) << c.What;
  }
}

// Offsets, widths and stem positions must follow the column count in the entry, not the item's own
// accidentals: no item here is given one, yet two columns are reserved for all four.
TEST_F(NoteSlotsTest, WidthsAndStemsCountFromTheEntrysAccidentalColumns) {
  TMusicNote& up = Builder.Note(2);
  up.ExtraNoteSpacing = 1;
  TMusicNote& down = Builder.Note(-2);
  down.ExtraNoteSpacing = 1;
  TChordData& second = Chord({-1, -2});  // stem down, the lower head left of the stem
  second.ExtraNoteSpacing = 1;
  TRestNote& rest = Builder.Rest();
  rest.ExtraNoteSpacing = 1;
  // Show moves the staff out of the builder, so everything has to be built before this call. Its
  // audit also runs before the shifted head and the stem sign are checked.
  TStaffDrawInfo& line = Show();
  ASSERT_TRUE(second.HeadShifted);
  ASSERT_EQ(second.StemSign(), -1);

  // A separate entry rather than one of the line's own, so the same column count can be put to all
  // four items.
  TLayoutEntry entry;
  entry.AccidentalColumns = 2;  // raised by alignment
  // Two accidental columns and one unit of extra spacing: 24 + 20 = 44.
  const int offset = 2 * kColumn + kHead;
  const TSongNote* items[] = {&up, &down, &second, &rest};
  for (const TSongNote* item : items) EXPECT_EQ(item->NoteOffset(line, entry), offset);
  // From the offset of 44 the single head ends at 64, the second with its two head columns at 84,
  // and the 10 pixel rest at 54.
  EXPECT_EQ(up.MeasureWidth(line, entry), offset + kHead);
  EXPECT_EQ(second.MeasureWidth(line, entry), offset + 2 * kHead);
  EXPECT_EQ(rest.MeasureWidth(line, entry), offset + kGlyph);
  // An up stem covers the last pixel of the head, 44 + 20 - 1 = 63, and a down stem its first, 44.
  // In the second the shifted head fills the first column, so the stem stands where the next
  // begins, at 64.
  EXPECT_EQ(up.StemEnd(line, entry), offset + kHead - 1);
  EXPECT_EQ(down.StemEnd(line, entry), offset);
  EXPECT_EQ(second.StemEnd(line, entry), offset + kHead);
}

TEST_F(NoteSlotsTest, NoteDrawsAccidentalLedgerLinesHeadStemAndFlag) {
  Builder.Make<TMusicNote>(-8, kDurationEighth, 0, kAccidentalSharp);
  const int item = Builder.Last();
  Show();
  // Changed after Show because the layout fills this field from the note itself and would
  // overwrite an earlier value.
  EntryOf(item).AccidentalColumns = 2;  // another staff needs two columns here
  DrawItem(item);
  const int x = XOf(item);

  // The note's own accidental takes the column next to the head.
  const auto sharps = Glyphs(kGlyphSharp);
  // Stops the test when the count is off, since the lines below index the first element and would
  // read past an empty vector.
  ASSERT_EQ(sharps.size(), 1u);
  // The sharp covers x + 12 to x + 24, where the head starts; the outer column from x to x + 12
  // stays empty.
  EXPECT_EQ(sharps[0].X1, x + kColumn);
  EXPECT_EQ(PositionOf(sharps[0], kGlyphSharp), -8);
  const int head = x + 2 * kColumn;
  const auto heads = Glyphs(kGlyphFilledHead);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].X1, head);

  // Two ledger lines reaching a little beyond the head on both sides; the stem goes down
  // to the middle line and carries one flag.
  const auto level = SlantedOrLevelLines();
  ASSERT_EQ(level.size(), 2u);
  for (const TDrawOp& ledger : level) {
    // The overhang is 20 / 4 + 1 = 6 pixels, so a ledger line runs from head - 6 to head + 26.
    EXPECT_EQ(ledger.X1, head - (kHead / 4 + 1));
    EXPECT_EQ(ledger.X2, head + kHead + (kHead / 4 + 1));
  }
  // Positions count half spaces downwards from the middle line, so -6 is y 70 and -8 is y 60; the
  // line nearer the staff is drawn first.
  EXPECT_EQ(level[0].Y1, Y(-6));
  EXPECT_EQ(level[1].Y1, Y(-8));
  const auto stems = VerticalLines();
  ASSERT_EQ(stems.size(), 1u);
  EXPECT_EQ(stems[0].X1, head);
  EXPECT_EQ(stems[0].Y1, Y(-8));
  // Seven positions, the stem length in the split chord test below, would end at -1. The stem of a
  // note this high reaches on to the middle line, y 100.
  EXPECT_EQ(stems[0].Y2, Y(0));
  EXPECT_EQ(Glyphs(kGlyphFlagDown).size(), 1u);
}

// A lone grace note stems up wherever it stands unless the song asks otherwise, and a
// flagged one carries a slash; a stemless or beamed grace note has none.
TEST_F(NoteSlotsTest, GraceNotesStemUpWithASlash) {
  struct Case {
    const char* What;
    int Position, Duration, Direction;
    int Stem;  // +1 up, -1 down
    bool Slash;
  };
  const Case cases[] = {
      {"eighth above the middle line", -4, kDurationEighth, kStemDefault, +1, true},
      {"eighth below it", 3, kDurationEighth, kStemDefault, +1, true},
      {"quarter, no flag", -4, kDurationQuarter, kStemDefault, +1, false},
      {"eighth the song stems down", -4, kDurationEighth, kStemDown, -1, true},
  };
  std::vector<int> items;
  for (const Case& c : cases) {
    // Set before Show, so that the direction the song asks for is already there when the staff is
    // audited.
    Builder.Note(c.Position, c.Duration, Bit(TSongNote::Grace)).StemDirection =
        static_cast<uint8_t>(c.Direction);
    items.push_back(Builder.Last());
  }
  Show();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.What);
    // The context keeps recording across draws, so without clearing it the counts below would
    // include the earlier cases.
    Draw.Clear();
    DrawItem(items[i]);
    const auto stems = VerticalLines();
    ASSERT_EQ(stems.size(), 1u);
    EXPECT_EQ(stems[0].Y1, Y(c.Position));
    // Device y grows downwards, so a stem that ends at a smaller y than it starts points up.
    EXPECT_EQ(stems[0].Y2<stems[0].Y1, c.Stem> 0);
    const int head = XOf(items[i]);
    // A grace head is 10 pixels wide, which puts the up stem at head + 9 rather than the head + 19
    // of a full-size quarter.
    EXPECT_EQ(stems[0].X1, c.Stem > 0 ? head + kGlyph - 1 : head);
    const auto slashes = SlantedOrLevelLines();
    ASSERT_EQ(slashes.size(), c.Slash ? 1u : 0u);
    if (!c.Slash) continue;
    // Rising to the right across the stem.
    EXPECT_LT(slashes[0].X1, stems[0].X1);
    EXPECT_GT(slashes[0].X2, stems[0].X1);
    EXPECT_GT(slashes[0].Y1, slashes[0].Y2);
  }
}

TEST_F(NoteSlotsTest, ArticulationsStandOnTheHeadSideAwayFromTheStem) {
  struct Case {
    int Position;
    uint16_t Attributes;
    int Mark, MarkPosition, MarkX, AccentPosition;
  };
  const uint16_t accent = Bit(TSongNote::Accent);
  // Below the head the first mark stands 3 positions away and an accent after it 5: 1 + 3 = 4, 1 +
  // 5 = 6. Above, the distances are 2 and 4: -1 - 2 = -3, -1 - 4 = -5. An accent on its own takes
  // the first place, as in the last row.
  const Case cases[] = {
      {1, static_cast<uint16_t>(Bit(TSongNote::Staccato) | accent), kGlyphDot, 4, kHead / 2, 6},
      {-1, static_cast<uint16_t>(Bit(TSongNote::Staccato) | accent), kGlyphDot, -3, kHead / 2, -5},
      {-1, static_cast<uint16_t>(Bit(TSongNote::Tenuto) | accent), kGlyphTenuto, -3, 0, -5},
      {1, accent, kGlyphNone, 0, 0, 4},
  };
  for (const Case& c : cases) {
    Builder.Note(c.Position, kDurationQuarter, c.Attributes);
    Builder.Bar();
  }
  Show();
  // Item 0 is in the staff before the first note is added, and each case adds a note and a bar
  // line, so the notes are items 1, 3, 5 and 7.
  int item = 1;
  for (const Case& c : cases) {
    Draw.Clear();
    DrawItem(item);
    const int head = XOf(item);
    // The row without a first mark must skip this, because Glyphs would use kGlyphNone as an index
    // into kGlyphChars.
    if (c.Mark != kGlyphNone) {
      const auto marks = Glyphs(c.Mark);
      ASSERT_EQ(marks.size(), 1u) << c.Position;
      EXPECT_EQ(marks[0].X1, head + c.MarkX);
      EXPECT_EQ(PositionOf(marks[0], c.Mark), c.MarkPosition);
    }
    const auto accents = Glyphs(kGlyphAccent);
    ASSERT_EQ(accents.size(), 1u);
    EXPECT_EQ(accents[0].X1, head);
    EXPECT_EQ(PositionOf(accents[0], kGlyphAccent), c.AccentPosition) << c.Position;
    item += 2;
  }
}

TEST_F(NoteSlotsTest, DotsFollowTheHeadAndATiedNoteShowsNoAccidental) {
  Builder.Make<TMusicNote>(0, kDurationQuarter,
                           Bit(TSongNote::DoubleDotted) | Bit(TSongNote::TieOut), kAccidentalFlat);
  // Carries a flat of its own, but the tie out of the note before it at the same position keeps
  // the flat from being shown or given a column.
  Builder.Make<TMusicNote>(0, kDurationQuarter, 0, kAccidentalFlat);
  const int tied = Builder.Last();
  Show();
  DrawItem(1);
  // The first note shows its flat, so its head starts one column, 12 pixels, into the entry.
  const int head = XOf(1) + kColumn;
  const auto dots = Glyphs(kGlyphDot);
  ASSERT_EQ(dots.size(), 2u);
  // The first dot stands 6 + 20 + 1 = 27 pixels from the head's left edge and the second 20 + 20 +
  // 1 = 41.
  EXPECT_EQ(dots[0].X1, static_cast<int>(0.6 * kGlyph + head + kHead + 1));
  EXPECT_EQ(dots[1].X1, head + kHead + 2 * kGlyph + 1);
  EXPECT_EQ(Glyphs(kGlyphFlat).size(), 1u);

  Draw.Clear();
  EXPECT_EQ(EntryOf(tied).AccidentalColumns, 0);
  EntryOf(tied).AccidentalColumns = 1;  // aligned with a note that has one
  DrawItem(tied);
  EXPECT_TRUE(Glyphs(kGlyphFlat).empty());
  ASSERT_EQ(Glyphs(kGlyphFilledHead).size(), 1u);
  // The head still moves one column right, so it lines up with the note that does show an
  // accidental.
  EXPECT_EQ(Glyphs(kGlyphFilledHead)[0].X1, XOf(tied) + kColumn);
}

TEST_F(NoteSlotsTest, ATieStartsAfterTheDots) {
  const auto tied = [](int dots) {
    return static_cast<uint16_t>(Bit(TSongNote::TieOut) | Bit(dots));
  };
  const char* const kWhat[] = {"a dotted note", "a double-dotted note", "a dotted chord"};
  std::vector<int> firsts;
  firsts.push_back(Builder.Last() + 1);
  Builder.Note(2, kDurationHalf, tied(TSongNote::Dotted));
  Builder.Note(2, kDurationQuarter);
  Builder.Bar();
  firsts.push_back(Builder.Last() + 1);
  Builder.Note(2, kDurationHalf, tied(TSongNote::DoubleDotted));
  Builder.Note(2, kDurationEighth);
  Builder.Bar();
  firsts.push_back(Builder.Last() + 1);
  Chord({-1, -3}, kDurationHalf, tied(TSongNote::Dotted));
  Chord({-1, -3}, kDurationQuarter);
  Show();
  for (std::size_t c = 0; c < firsts.size(); ++c) {
    SCOPED_TRACE(kWhat[c]);
    Draw.Clear();
    DrawItem(firsts[c]);
    int dotsEnd = 0;
    for (const TDrawOp& dot : Glyphs(kGlyphDot)) dotsEnd = std::max(dotsEnd, dot.X1 + kGlyph);
    ASSERT_GT(dotsEnd, 0);
    const auto ties = Draw.Arcs();
    ASSERT_FALSE(ties.empty());
    for (const TDrawOp& arc : ties) {
      EXPECT_GE(arc.Box.Left, dotsEnd);
      EXPECT_GE(arc.Box.Right - arc.Box.Left, kHead);  // still a tie, not a dash
    }
  }
}

TEST_F(NoteSlotsTest, WholeNoteChordHasNoStemButKeepsItsArticulations) {
  TChordData& chord = Chord({4, 2, 0}, kDurationWhole);
  // The articulations are set on the chord, not on its notes, and are drawn once for the whole
  // chord rather than once per head.
  chord.SetAttribute(TSongNote::Staccato);
  chord.SetAttribute(TSongNote::Accent);
  const int item = Builder.Last();
  Show();
  DrawItem(item);
  EXPECT_EQ(Glyphs(kGlyphWholeHead).size(), 3u);
  EXPECT_TRUE(VerticalLines().empty());
  EXPECT_TRUE(Glyphs(kGlyphFlagUp).empty());
  EXPECT_TRUE(Glyphs(kGlyphFlagDown).empty());
  ASSERT_EQ(Glyphs(kGlyphDot).size(), 1u);
  ASSERT_EQ(Glyphs(kGlyphAccent).size(), 1u);
  // The stem would point up (the chord lies low): the marks go below the lowest head.
  EXPECT_EQ(PositionOf(Glyphs(kGlyphDot)[0], kGlyphDot), 4 + 3);
  // The lowest head is at 4, so the dot goes to 7 and the accent to 9, the same distances of 3 and
  // 5 as under a single note.
  EXPECT_EQ(PositionOf(Glyphs(kGlyphAccent)[0], kGlyphAccent), 4 + 5);
}

TEST_F(NoteSlotsTest, SecondPutsHeadsBothSidesOfTheStemAndMovesTheLowerDot) {
  const uint16_t dotted = Bit(TSongNote::Dotted);
  TChordData& chord = Chord({2, 1}, kDurationQuarter, dotted);
  const int item = Builder.Last();
  Show();
  // These two are preconditions: the x values below hold only for a chord with two head columns
  // and an up stem.
  ASSERT_EQ(chord.HeadColumns(), 2);
  ASSERT_EQ(chord.StemSign(), 1);
  DrawItem(item);
  const int x = XOf(item);

  const auto heads = Glyphs(kGlyphFilledHead);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].X1, x);          // the lower head left of the stem
  EXPECT_EQ(heads[1].X1, x + kHead);  // the upper one right of it
  const auto stems = VerticalLines();
  // Guards the loop after it, which would pass without checking anything if no stem had been
  // drawn.
  ASSERT_FALSE(stems.empty());
  for (const TDrawOp& stem : stems) EXPECT_EQ(stem.X1, x + kHead - 1);

  // Both dots stand past the second column, level with each other.
  const auto dots = Glyphs(kGlyphDot);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].X1, dots[1].X1);
  EXPECT_GT(dots[0].X1, x + 2 * kHead);
}

TEST_F(NoteSlotsTest, ChordAccidentalsStaggerLeftAndRestartAnOctaveUp) {
  struct Case {
    std::initializer_list<int> Positions;
    int Columns;
    // In drawing order, which starts at the lowest note; 1 means the column right beside the
    // heads.
    std::vector<int> ShiftsFromLowest;  // accidental columns left of the heads' first column
  };
  const Case cases[] = {
      {{4, 2, 0}, 3, {1, 2, 3}},         // C-E-G: the lowest sharp nearest the heads
      {{4, 2, 0, -3}, 3, {1, 2, 3, 1}},  // the upper C starts again at the innermost column
  };
  std::vector<int> items;
  for (const Case& c : cases) {
    // All notes of the chord get a sharp, so every one of them competes for a column.
    Chord(c.Positions, kDurationQuarter, 0, kAccidentalSharp);
    items.push_back(Builder.Last());
    Builder.Bar();
  }
  Show();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& chord = static_cast<const TChordData&>(ItemAt(items[i]));
    EXPECT_EQ(chord.AccidentalColumns(), c.Columns);
    Draw.Clear();
    DrawItem(items[i]);
    // With three columns the heads start at x + 36, which puts the sharps of the first chord at x
    // + 24, x + 12 and x. The note at -3 lies seven steps above the one at 4, an octave, and
    // shares its column at x + 24.
    const int heads = XOf(items[i]) + c.Columns * kColumn;
    const auto sharps = Glyphs(kGlyphSharp);
    ASSERT_EQ(sharps.size(), c.ShiftsFromLowest.size());
    for (std::size_t n = 0; n < sharps.size(); ++n)
      EXPECT_EQ(sharps[n].X1, heads - c.ShiftsFromLowest[n] * kColumn) << "note " << n;
  }
}

TEST_F(NoteSlotsTest, SplitChordDrawsADownStemBelowAndAnUpStemAbove) {
  auto& chord = Builder.Make<TChordData>();
  // Inserted one by one because the Chord helper gives all its notes one duration, and the two
  // voices here differ.
  chord.InsertNote(std::make_unique<TMusicNote>(4, kDurationQuarter));
  chord.InsertNote(std::make_unique<TMusicNote>(-2, kDurationEighth));
  chord.GetNote(0)->StemDirection = kStemDown;
  chord.GetNote(1)->StemDirection = kStemUp;
  chord.ArrangeChord();
  const int item = Builder.Last();
  // Skips the audit, so the stem directions and arrangement made by hand above are what gets
  // drawn.
  Show(false);
  ASSERT_TRUE(chord.HasSplitStem());
  DrawItem(item);
  const int x = XOf(item);
  const auto stems = VerticalLines();
  ASSERT_EQ(stems.size(), 2u);
  EXPECT_EQ(stems[0].X1, x);  // the lower voice's stem, left of its head, going down
  EXPECT_EQ(stems[0].Y1, Y(4));
  // Both stems are seven positions long: from 4 down to 11, y 155, and from -2 up to -9, y 55.
  EXPECT_EQ(stems[0].Y2, Y(4 + 7));
  EXPECT_EQ(stems[1].X1, x + kHead - 1);  // the upper voice's, with its flag
  EXPECT_EQ(stems[1].Y1, Y(-2));
  EXPECT_EQ(stems[1].Y2, Y(-2 - 7));
  // One flag in total, for the eighth in the upper voice; the quarter below has none.
  EXPECT_EQ(Glyphs(kGlyphFlagUp).size(), 1u);
  EXPECT_TRUE(Glyphs(kGlyphFlagDown).empty());
}

TEST_F(NoteSlotsTest, RestsHangFromTheirLineAndCarryTheirDots) {
  TRestNote& eighth = Builder.Make<TRestNote>(kDurationEighth, Bit(TSongNote::Dotted));
  eighth.RestOffset = 2;
  const int item = Builder.Last();
  Show();
  DrawItem(item);
  const auto rests = Glyphs(kGlyphEighthRest);
  ASSERT_EQ(rests.size(), 1u);
  EXPECT_EQ(rests[0].X1, XOf(item));
  // The eighth rest's glyph is placed one position above the rest's offset, while its dot stands
  // at the offset itself.
  EXPECT_EQ(PositionOf(rests[0], kGlyphEighthRest), 2 - 1);
  const auto dots = Glyphs(kGlyphDot);
  ASSERT_EQ(dots.size(), 1u);
  // The sum is 14.5 pixels past the rest's x, and the cast cuts it to 14.
  EXPECT_EQ(dots[0].X1, static_cast<int>(0.35 * kGlyph + XOf(item) + kGlyph + 1));
  EXPECT_EQ(PositionOf(dots[0], kGlyphDot), 2);
}

TEST_F(NoteSlotsTest, RestChordMovesItsRestClearOfItsNotes) {
  struct Case {
    int StemDirection;
    int NotePosition;
    int RestPosition;
  };
  const Case cases[] = {
      {kStemDown, 2, 2 + 1 + 5},  // below a low note: a quarter rest one further
      // The stem points at the rest: the rest moves past the stem's end (its reach, a step
      // beyond the tip) by its own half height, as a second voice's rest does.
      {kStemDown, -6, -6 + 8 + 4},  // the stem from above the staff reaches position 1
      {kStemUp, 3, 3 - 8 - 4},      // the stem rises to position -4
      {kStemUp, 6, 6 - 8 - 4},      // a note below the staff: its stem still crosses the rest
      {kStemDown, -12, 1 + 4},      // a stem from far above still reaches the middle line
  };
  for (const Case& c : cases) {
    auto& restChord = Builder.Make<TRestChord>(kDurationQuarter);
    restChord.StemDirection = static_cast<uint8_t>(c.StemDirection);
    restChord.SetChordPart(std::make_unique<TMusicNote>(c.NotePosition, kDurationQuarter));
    Builder.Bar();
  }
  Show(false);
  int item = 1;
  for (const Case& c : cases) {
    Draw.Clear();
    DrawItem(item);
    const auto rests = Glyphs(kGlyphQuarterRest);
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(PositionOf(rests[0], kGlyphQuarterRest), c.RestPosition) << c.NotePosition;
    ASSERT_EQ(Glyphs(kGlyphFilledHead).size(), 1u);
    EXPECT_EQ(PositionOf(Glyphs(kGlyphFilledHead)[0], kGlyphFilledHead), c.NotePosition);
    item += 2;
  }
}

TEST_F(NoteSlotsTest, RestOfExplicitLengthStandsInTheMiddleOfItsBar) {
  Builder.Note(0);
  Builder.Bar();
  const int opening = Builder.Last();
  Builder.Rest(kDurationWhole);
  const int rest = Builder.Last();
  Builder.Bar();
  const int bar = Builder.Last();
  Builder.Note(0);
  TStaffDrawInfo& line = Show();
  // The rest counts as filling its bar only once this holds; otherwise the centring below would
  // not apply.
  ASSERT_TRUE(static_cast<const TRestNote&>(ItemAt(rest)).HasExplicitLength());
  DrawItem(rest);
  const auto rests = Glyphs(kGlyphWholeRest);
  ASSERT_EQ(rests.size(), 1u);
  // The free space runs from the right edge of the opening bar line, its x plus its own width, to
  // the x of the closing one.
  const int left = XOf(opening) + ItemAt(opening).MeasureWidth(line, EntryOf(opening));
  const int right = XOf(bar);
  const int centre = rests[0].X1 + kGlyph / 2;
  // The glyph's x is its left edge, hence the half width added above; the tolerance of one pixel
  // absorbs integer rounding.
  EXPECT_NEAR(centre, (left + right) / 2.0, 1);
  EXPECT_GT(rests[0].X1, XOf(rest));  // not at its own entry's place
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// In a row of layered staffs the lower layer's rests sit two spaces lower, clear of the
// upper layer's stems; a rest the song moved itself, and the upper layer's, stay put.
TEST(LayeredRestsTest, TheLowerLayersRestsSitLower) {
  struct Case {
    const char* What;
    bool Layering;
    int Staff, Offset;
    // In staff positions, two to a space, so a drop of two spaces is 4.
    int Drop;
  };
  const Case cases[] = {
      {"upper layer", true, 0, 0, 0},
      {"lower layer", true, 1, 0, 4},
      {"lower layer, rest moved by the song", true, 1, 2, 0},
      {"layering off", false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    test::TDrawnLine line;
    for (int s = 0; s < 2; ++s) {
      TRestNote& rest = line.AddStaff().Rest(kDurationHalf);
      // Both staffs get a half rest, but the offset goes just to the one being checked.
      rest.RestOffset = static_cast<int16_t>(s == c.Staff ? c.Offset : 0);
    }
    line.Score.SetLayoutOptionB(c.Layering);
    // Set in the layering off case too, which shows that the mark on the staff has no effect
    // without the score's option.
    line.Builders[0]->Staff->LayerWithNext = true;
    line.Open();
    line.DrawItem(c.Staff, 1);
    const TNotatedItem& rest = *line.Shown(c.Staff).Staff->GetItem(1);
    const std::vector<test::TGlyphMark> expected = {
        line.Glyph(kGlyphHalfRest, line.XOf(c.Staff, 1), rest.GetStaffPosition() + c.Drop)};
    // Compares the complete list of glyphs, so a rest drawn twice or any extra mark fails as well
    // as a wrong place.
    EXPECT_EQ(line.Glyphs(), expected);
  }
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// A lower layer's note at the same time and place as an upper layer's head of another shape
// or dot stands to the right of it instead of on it; alike heads stay shared.
TEST(LayeredUnisonTest, UnlikeUnisonHeadsStandSideBySide) {
  struct Case {
    const char* What;
    bool Layering;
    int UpperPosition, UpperDuration, LowerDuration;
    uint16_t LowerAttributes;
    bool Shifted;
  };
  const Case cases[] = {
      {"quarter over whole", true, 1, kDurationQuarter, kDurationWhole, 0, true},
      {"dotted under plain", true, 1, kDurationHalf, kDurationHalf, test::Bit(TSongNote::Dotted),
       true},
      {"alike heads share", true, 1, kDurationQuarter, kDurationQuarter, 0, false},
      {"a step apart", true, 0, kDurationQuarter, kDurationWhole, 0, false},
      {"layering off", false, 1, kDurationQuarter, kDurationWhole, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    test::TDrawnLine line;
    line.AddStaff().Note(c.UpperPosition, c.UpperDuration);
    TMusicNote& lower = line.AddStaff().Note(1, c.LowerDuration, c.LowerAttributes);
    lower.StemDirection = kStemDown;
    line.Score.SetLayoutOptionB(c.Layering);
    line.Builders[0]->Staff->LayerWithNext = true;
    line.Open();
    line.DrawItem(1, 1);
    const int head = HeadGlyph(*line.Shown(1).Staff->GetItem(1)->GetNote(0));
    // The lower head starts where the upper one ends.
    const int upperHead = HeadGlyph(*line.Shown(0).Staff->GetItem(1)->GetNote(0));
    const int x = line.XOf(1, 1) + (c.Shifted ? line.Painter->GlyphWidth(upperHead) : 0);
    int heads = 0;
    for (const test::TGlyphMark& mark : line.Glyphs())
      if (mark.Char == kGlyphChars[head]) {
        ++heads;
        EXPECT_EQ(mark, line.Glyph(head, x, 1));
      }
    EXPECT_EQ(heads, 1);
  }
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// Two voices on one staff point their stems outward, so a slur put away from its stem would
// run into the other voice: in a layered row the upper layer slurs above, the lower below.
TEST(LayeredNoteSlursTest, EachLayerSlursToItsOwnSide) {
  struct Case {
    const char* What;
    bool Layering;
    int Staff;
    bool Above;
  };
  const Case cases[] = {
      {"upper layer", true, 0, true},
      {"lower layer", true, 1, false},
      {"layering off: away from the stem", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    test::TDrawnLine line;
    // The upper voice sits high with its stems up, the lower low with its stems down.
    const int positions[2][2] = {{-3, -2}, {3, 4}};
    for (int s = 0; s < 2; ++s) {
      test::TStaffBuilder& staff = line.AddStaff();
      for (int i = 0; i < 2; ++i) {
        TMusicNote& note = staff.Note(positions[s][i], kDurationQuarter,
                                      i == 0 ? Bit(TSongNote::SlurOut) : uint16_t{0});
        note.StemDirection = s == 0 ? kStemUp : kStemDown;
      }
      AuditStaff(*staff.Staff);
    }
    line.Score.SetLayoutOptionB(c.Layering);
    line.Builders[0]->Staff->LayerWithNext = true;
    line.Open();
    line.Draw.Clear();
    TStaffDrawInfo& info = line.Select(c.Staff);
    EXPECT_EQ(DrawSlur(info, {}, line.EntryOf(c.Staff, 1), line.XOf(c.Staff, 1)), 2);
    const auto arcs = line.Draw.Arcs();
    ASSERT_FALSE(arcs.empty());
    const TDrawOp& arc = arcs.front();
    const int centre = (arc.Box.Top + arc.Box.Bottom) / 2;
    const int highest = line.Painter->PositionY(positions[c.Staff][0]);
    const int lowest = line.Painter->PositionY(positions[c.Staff][1]);
    if (c.Above) {
      EXPECT_LT(centre, highest);
      EXPECT_EQ(arc.Start.X, arc.Box.Right);  // the upper half
    } else {
      EXPECT_GT(centre, lowest);
      EXPECT_EQ(arc.Start.X, arc.Box.Left);  // the lower half
    }
  }
}

}  // namespace
}  // namespace ql
