// Marks that join durational items: beams with their stems, triplet marks, ties and slurs;
// and a staff of damaged items that every drawing slot and group survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <vector>

#include "note_line_fixture.h"

namespace ql {
namespace {

using test::Bit;
using test::kHead;
using test::kOrigin;
using test::kSpace;
using test::TDrawOp;

using NoteGroupsTest = test::NoteLineTest;

// A group of notes with stems up, beamed and with triplet also a triplet; returns the first
// member's item index.
int AddGroup(test::TStaffBuilder& b, const std::vector<int>& positions,
             const std::vector<int>& durations, bool beam, bool triplet) {
  const int first = b.Last() + 1;
  const std::size_t count = std::min(positions.size(), durations.size());
  for (std::size_t i = 0; i < count; ++i) {
    TMusicNote& note = b.Note(positions[i], durations[i]);
    note.StemDirection = kStemUp;
    const int part = i == 0 ? kGroupPartFirst : i + 1 == count ? kGroupPartEnd : kGroupPartMiddle;
    if (beam) note.SetBeamPart(part);
    if (triplet) note.SetTripletPart(part);
  }
  return first;
}

// The lines running exactly from x1 to x2.
std::vector<TDrawOp> Crossing(const std::vector<TDrawOp>& lines, int x1, int x2) {
  std::vector<TDrawOp> out;
  for (const TDrawOp& line : lines)
    if (line.X1 == x1 && line.X2 == x2) out.push_back(line);
  return out;
}

TEST_F(NoteGroupsTest, BeamSlantsOnlyWhenTheNotesMoveOneWay) {
  struct Case {
    std::vector<int> Positions;
    bool Slanted;
  };
  const Case cases[] = {
      {{4, 2, 0, -2}, true},      // rising by steps, six positions in all
      {{2, 0, 4, 2}, false},      // up and down again
      {{4, -2, -2, -2}, false},   // a leap and then level: the steps outweigh the rise
      {{1, 0, -1, -3}, true},     // every step rises, the last a leap: a gentle slant all the same
      {{5, -5}, true},            // a leap of ten steps: a space at most
      {{3, 2}, true},             // a step: a third of the run at most
      {{12, 12, 12, 12}, false},  // far below: the beam still reaches the middle line
  };
  std::vector<int> groups;
  for (const Case& c : cases) {
    groups.push_back(AddGroup(Builder, c.Positions,
                              std::vector<int>(c.Positions.size(), kDurationEighth), true, false));
    Builder.Bar();
  }
  Show();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<int>& positions = cases[g].Positions;
    Draw.Clear();
    DrawGroup(groups[g], kGroupBeam);
    const auto stems = VerticalLines();
    ASSERT_EQ(stems.size(), positions.size()) << g;
    // Each stem runs from its head up to the beam; the tips lie on one straight line.
    std::vector<TPoint> tips;
    for (std::size_t i = 0; i < stems.size(); ++i) {
      EXPECT_EQ(stems[i].Y1, Y(positions[i]));
      EXPECT_LT(stems[i].Y2, stems[i].Y1);
      tips.push_back({stems[i].X1, stems[i].Y2});
    }
    const TPoint first = tips.front();
    const TPoint last = tips.back();
    for (const TPoint& tip : tips) {
      const double along = static_cast<double>(tip.X - first.X) / (last.X - first.X);
      EXPECT_NEAR(tip.Y, first.Y + along * (last.Y - first.Y), 1.0);
    }
    if (cases[g].Slanted)
      EXPECT_GT(first.Y, last.Y) << g;
    else
      EXPECT_EQ(first.Y, last.Y) << g;
    // A moderate slant: a staff space over the group at most, a third of its run.
    EXPECT_LE(first.Y - last.Y, kSpace) << g;
    EXPECT_LE(first.Y - last.Y, (last.X - first.X) / 3) << g;
    EXPECT_LE((first.Y + last.Y) / 2, kOrigin) << g;  // never on the notes' side of the middle
    // One beam of five one-pixel lines between each pair of stems.
    EXPECT_EQ(SlantedOrLevelLines().size(), (positions.size() - 1) * kSpace / 2) << g;
  }
}

// The group's direction decides the side of every stem: members on the other side of the
// middle line, whose own default stems would point the other way, still hang a down stem
// from the left of the head and raise an up stem at its right.
TEST_F(NoteGroupsTest, EveryStemOfAGroupStandsOnTheGroupsSide) {
  struct Case {
    std::vector<int> Positions;  // the first member above the middle line stems down
    int Side;                    // -1 stems at the heads' left edge, +1 at their right
  };
  const Case cases[] = {
      {{-2, 1, 3}, -1},
      {{2, -1, -3}, +1},
      {{-3, -1, 2, 4}, -1},
  };
  std::vector<int> groups;
  for (const Case& c : cases) {
    groups.push_back(Builder.Last() + 1);
    for (std::size_t i = 0; i < c.Positions.size(); ++i) {
      TMusicNote& note = Builder.Note(c.Positions[i], kDurationEighth);
      note.SetBeamPart(i == 0                        ? kGroupPartFirst
                       : i + 1 == c.Positions.size() ? kGroupPartEnd
                                                     : kGroupPartMiddle);
    }
    Builder.Bar();
  }
  Show();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE(g);
    Draw.Clear();
    DrawGroup(groups[g], kGroupBeam);
    const auto stems = VerticalLines();
    ASSERT_EQ(stems.size(), cases[g].Positions.size());
    for (std::size_t i = 0; i < stems.size(); ++i) {
      const int head = XOf(groups[g] + static_cast<int>(i));
      EXPECT_EQ(stems[i].X1, cases[g].Side < 0 ? head : head + kHead - 1) << i;
      // Down stems run down from the heads, up stems up.
      EXPECT_EQ(stems[i].Y2 > stems[i].Y1, cases[g].Side < 0) << i;
    }
  }
}

TEST_F(NoteGroupsTest, ShorterMemberGetsAPartialBeamOfOneHeadWidth) {
  struct Case {
    std::vector<int> Durations;
    int StubMember;  // the member whose extra beam is a stub
    int Side;        // -1 the stub reaches left of its stem, +1 right
  };
  const Case cases[] = {
      {{kDurationEighth, kDurationSixteenth, kDurationEighth}, 1, -1},
      {{kDurationSixteenth, kDurationEighth}, 0, +1},
  };
  std::vector<int> groups;
  for (const Case& c : cases) {
    groups.push_back(AddGroup(Builder, {2, 2, 2}, c.Durations, true, false));
    Builder.Bar();
  }
  Show();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Draw.Clear();
    DrawGroup(groups[g], kGroupBeam);
    const auto stems = VerticalLines();
    ASSERT_EQ(stems.size(), cases[g].Durations.size());
    const int stub = stems[static_cast<std::size_t>(cases[g].StubMember)].X1;
    const int reach = stub + cases[g].Side * kHead;
    const auto beams = SlantedOrLevelLines();
    // Two beams (ten lines) over the stub, one beam everywhere else.
    EXPECT_EQ(Crossing(beams, std::min(stub, reach), std::max(stub, reach)).size(), 2u * kSpace / 2)
        << g;
    int total = 0;
    for (std::size_t i = 0; i + 1 < stems.size(); ++i) total += stems[i + 1].X1 - stems[i].X1;
    int covered = 0;
    for (const TDrawOp& line : beams) covered += line.X2 - line.X1;
    EXPECT_EQ(covered, (total + kHead) * kSpace / 2) << g;
  }
}

TEST_F(NoteGroupsTest, BeamedTripletShowsOneThreeAndNoBracket) {
  const std::vector<int> eighths(3, kDurationEighth);
  const int first = AddGroup(Builder, {2, 2, 2}, eighths, true, true);
  Show();
  ASSERT_EQ(static_cast<const TSongNote&>(ItemAt(first)).TripletPart, kGroupPartFirst);
  DrawGroup(first, kGroupTriplet);
  EXPECT_TRUE(Draw.Ops.empty());  // the beam group draws the mark
  DrawGroup(first, kGroupBeam);
  const auto texts = Draw.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "3");
  EXPECT_EQ(VerticalLines().size(), 3u);
  const auto beams = SlantedOrLevelLines();
  EXPECT_EQ(beams.size(), 2u * kSpace / 2);                           // beams only
  for (const TDrawOp& beam : beams) EXPECT_GT(beam.Y1, texts[0].Y1);  // the "3" stands above
}

TEST_F(NoteGroupsTest, TripletWithoutBeamHasABracketOutsideTheStaff) {
  const int first = Builder.Last() + 1;
  for (int part : {kGroupPartFirst, kGroupPartMiddle, kGroupPartEnd})
    Builder.Note(0, kDurationQuarter).SetTripletPart(part);  // stems down
  Show();
  DrawGroup(first, kGroupTriplet);
  EXPECT_EQ(Draw.Texts().size(), 1u);
  const auto lines = Draw.Lines();
  ASSERT_EQ(lines.size(), 4u);  // two halves of the bracket and two hooks
  for (const TDrawOp& line : lines) {
    EXPECT_GE(std::min(line.Y1, line.Y2), kOrigin + 2 * kSpace);  // below the bottom line
  }
}

TEST_F(NoteGroupsTest, GroupsThatCannotBeDrawnDrawNothing) {
  const std::vector<int> eighths(3, kDurationEighth);
  const int whole = AddGroup(Builder, {2, 2, 2}, eighths, true, false);
  Builder.Bar();
  const int unfinished = AddGroup(Builder, {2, 2, 2}, eighths, true, false);
  static_cast<TSongNote*>(Builder.Staff->GetItem(unfinished + 2))->BeamPart = kGroupPartMiddle;
  Show(false);
  struct Case {
    const char* What;
    int First;
    TClip Clip;
    bool Hidden;
  };
  const int left = XOf(whole);
  const int right = XOf(whole + 2);
  const Case cases[] = {
      {"no End member", unfinished, {}, false},
      {"hidden first member", whole, {}, true},
      {"clip right of the group", whole, {right + 1, INT_MAX / 2}, false},
      {"clip left of the group", whole, {INT_MIN / 2, left - 1}, false},
  };
  for (const Case& c : cases) {
    Draw.Clear();
    EntryOf(c.First).Hidden = c.Hidden;
    DrawGroup(c.First, kGroupBeam, c.Clip);
    EXPECT_TRUE(Draw.Ops.empty()) << c.What;
    EntryOf(c.First).Hidden = false;
  }
  DrawGroup(whole, kGroupBeam);
  EXPECT_FALSE(Draw.Ops.empty());
}

TEST_F(NoteGroupsTest, TiesReachTheirPartnerOrTheEdgeOfTheLine) {
  Builder.Note(2, kDurationQuarter, Bit(TSongNote::TieOut));
  Builder.Bar();
  Builder.Note(2, kDurationQuarter);
  TStaffDrawInfo& line = Show();
  ASSERT_TRUE(static_cast<const TSongNote&>(ItemAt(3)).HasAttribute(TSongNote::TieIn));
  const int headRight = XOf(1) + kHead;
  auto ties = [&] { return Draw.Arcs(); };

  // The partner stands on the line: the tie runs to its head, one pixel flatter.
  DrawItem(1);
  ASSERT_EQ(ties().size(), 2u);
  EXPECT_EQ(ties()[0].Box.Left, headRight);
  EXPECT_EQ(ties()[0].Box.Right, XOf(3));
  const int below = Y(2) + kSpace / 4;  // the stem is up, so the tie curves below
  EXPECT_EQ(ties()[0].Box.Top, below - (kSpace - 1));
  Draw.Clear();
  DrawItem(3);
  EXPECT_TRUE(ties().empty());  // the origin draws it

  // The line ends before the partner: the tie runs to the end of the line.
  line.EntryCount = line.EntryIndexOf(EntryOf(2)) + 1;
  Draw.Clear();
  DrawItem(1);
  ASSERT_EQ(ties().size(), 2u);
  EXPECT_EQ(ties()[0].Box.Right, XOf(2) + EntryOf(2).Width);
  EXPECT_EQ(ties()[0].Box.Top, below - kSpace);
}

TEST_F(NoteGroupsTest, TieFromBeforeTheLineStartsTwoHeadsLeft) {
  Builder.Note(-2, kDurationQuarter, Bit(TSongNote::TieOut));
  Builder.Bar();
  Builder.Note(-2, kDurationQuarter);
  Show(true, 2);  // the line starts at the bar line
  DrawItem(3);
  const auto ties = Draw.Arcs();
  ASSERT_EQ(ties.size(), 2u);
  EXPECT_LE(ties[0].Box.Left, XOf(3) - 2 * kHead);
  EXPECT_EQ(ties[0].Box.Right, XOf(3));
  EXPECT_LT(ties[0].Box.Top, Y(-2));  // a stem down: the tie curves above
}

// A note held from the top of one chord to the bottom of the next: the tie into it, drawn
// at the start of the line, curves over the heads as the first chord has it, though the
// note's own tie on curves under them.
TEST_F(NoteGroupsTest, TieFromBeforeTheLineCurvesAsItsOrigin) {
  TChordData& first = Chord({4, 2});
  first.FindNoteAt(2)->SetAttribute(TSongNote::TieOut);
  first.ArrangeChord();
  Builder.Bar();
  Chord({2, 0}, kDurationQuarter, Bit(TSongNote::TieOut));
  Chord({2, 0});
  Show(true, 2);  // the line starts at the bar line
  const auto* held = ItemAt(3).FindNoteAt(2);
  ASSERT_TRUE(held->HasAttribute(TSongNote::TieIn));
  ASSERT_TRUE(held->TieDown);  // the bottom of its chord: its own tie curves down
  DrawItem(3);
  int into = 0;
  for (const TDrawOp& arc : Draw.Arcs()) {
    if (arc.Box.Left >= XOf(3)) continue;  // a tie on to the next chord
    ++into;
    EXPECT_LT(arc.Box.Top + arc.Box.Bottom, 2 * Y(2));  // centred above the head
  }
  EXPECT_EQ(into, 2);
}

TEST_F(NoteGroupsTest, SlurClearsTheFlagsAboveOrGoesBelowTheHeads) {
  struct Case {
    int Direction;
    bool Above;
  };
  const Case cases[] = {{kCurveUp, true}, {kCurveDown, false}};
  std::vector<int> firsts;
  for (const Case& c : cases) {
    firsts.push_back(Builder.Last() + 1);
    Builder.Note(2, kDurationEighth, Bit(TSongNote::SlurOut)).SetSlurDirection(c.Direction);
    Builder.Note(1, kDurationEighth, Bit(TSongNote::SlurOut));
    Builder.Note(0, kDurationEighth);
    for (int i = 0; i < 3; ++i)
      static_cast<TSongNote*>(Builder.Staff->GetItem(Builder.Last() - i))->StemDirection = kStemUp;
    Builder.Bar();
  }
  Show();
  for (std::size_t g = 0; g < std::size(cases); ++g) {
    const int first = firsts[g];
    Draw.Clear();
    for (int i = first; i < first + 3; ++i) DrawItem(i);
    int stemTop = INT_MAX;
    for (const TDrawOp& stem : VerticalLines()) stemTop = std::min({stemTop, stem.Y1, stem.Y2});
    Draw.Clear();
    EXPECT_EQ(Slur(first), first + 2);
    const auto arcs = Draw.Arcs();
    ASSERT_EQ(arcs.size(), 2u);
    const TDrawOp& arc = arcs[0];
    EXPECT_EQ(arc.Box.Left, XOf(first));
    EXPECT_EQ(arc.Box.Right, XOf(first + 2) + kHead);
    const int centre = (arc.Box.Top + arc.Box.Bottom) / 2;
    if (cases[g].Above) {
      EXPECT_LT(centre, stemTop);
      EXPECT_EQ(arc.Start.X, arc.Box.Right);  // the upper half
    } else {
      EXPECT_GT(centre, Y(2));
      EXPECT_EQ(arc.Start.X, arc.Box.Left);  // the lower half
    }
  }
}

TEST_F(NoteGroupsTest, SlurFromBeforeTheLineStartsAfterTheLinesBarLine) {
  Builder.Note(-1, kDurationQuarter, Bit(TSongNote::SlurOut));
  Builder.Bar();
  Builder.Note(-1, kDurationQuarter, Bit(TSongNote::SlurOut));
  Builder.Note(-1, kDurationQuarter);
  TStaffDrawInfo& line = Show(true, 2);
  EXPECT_EQ(Slur(3), 4);
  const auto arcs = Draw.Arcs();
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs[0].Box.Left, XOf(2) + ItemAt(2).MeasureWidth(line, EntryOf(2)) + kHead / 2);
  EXPECT_EQ(arcs[0].Box.Right, XOf(4) + kHead);
}

TEST_F(NoteGroupsTest, TheDrawingPassDrawsEachBeamAndSlurOnce) {
  const std::vector<int> eighths(3, kDurationEighth);
  const int first = AddGroup(Builder, {2, 1, 0}, eighths, true, false);
  for (int i = first; i < first + 2; ++i)
    static_cast<TSongNote*>(Builder.Staff->GetItem(i))->SetAttribute(TSongNote::SlurOut);
  Show();
  Info->LayoutLine(0, 1000);
  Info->AlignStaffs();
  Draw.Clear();
  Info->DrawScoreLine({0, 1000}, test::kLineX, 0);
  EXPECT_EQ(Draw.Arcs().size(), 2u);  // one slur, two rings thick
  int beamLines = 0;
  for (const TDrawOp& line : SlantedOrLevelLines())
    if (line.X1 != test::kLineX) ++beamLines;  // not a staff line
  EXPECT_EQ(beamLines, 2 * kSpace / 2);
  int stems = 0;
  const int middle = Fonts->StaffOrigin;  // the pass puts the staff where the view has it
  for (const TDrawOp& line : VerticalLines())
    if (line.Y1 != middle - 2 * kSpace || line.Y2 != middle + 2 * kSpace) ++stems;  // not a bar
  EXPECT_EQ(stems, 3);
}

TEST_F(NoteGroupsTest, DamagedItemsAndEntriesAtTheEdgesNeverBreakDrawing) {
  std::mt19937 random(20261218);
  auto bits = [&](int n) { return static_cast<int>(random() % (1u << n)); };
  auto damage = [&](TSongNote& item) {
    item.Attributes = static_cast<uint16_t>(bits(16));
    item.DurationCode = static_cast<uint8_t>(bits(4));
    item.StemDirection = static_cast<uint8_t>(bits(2));
    item.BeamPart = static_cast<uint8_t>(bits(2));
    item.TripletPart = static_cast<uint8_t>(bits(2));
    item.ExtraNoteSpacing = static_cast<uint8_t>(bits(4));
    item.ExtraAccidentalSpacing = static_cast<uint8_t>(bits(4));
    item.SlurDown = bits(1);
  };
  auto note = [&] {
    auto made = std::make_unique<TMusicNote>(bits(8) - 128, 0, 0, bits(3));
    damage(*made);
    made->HeadShifted = bits(1);
    made->TieDown = bits(1);
    return made;
  };
  auto chord = [&] {
    auto made = std::make_unique<TChordData>();
    for (int n = bits(2) + bits(1); n > 0; --n) made->InsertNote(note());
    if (bits(1)) made->ArrangeChord();
    damage(*made);
    made->ChordLayout = static_cast<uint8_t>(bits(8));
    return made;
  };
  for (int i = 0; i < 600; ++i) {
    switch (random() % 6) {
      case 0:
        Builder.Add(note());
        break;
      case 1: {
        auto& rest = Builder.Make<TRestNote>();
        damage(rest);
        rest.LengthWord = static_cast<uint16_t>(bits(16));
        rest.SetRestOffset(bits(12));
        break;
      }
      case 2:
        Builder.Add(chord());
        break;
      case 3: {
        auto& rest = Builder.Make<TRestChord>();
        damage(rest);
        rest.LengthWord = static_cast<uint16_t>(bits(16));
        if (bits(1)) rest.SetChordPart(bits(1) ? std::unique_ptr<TMusicNote>(chord()) : note());
        break;
      }
      case 4:
        Builder.Bar(bits(3));
        break;
      default:
        Builder.Make<TClefData>(static_cast<uint8_t>(bits(2)));
    }
  }
  TStaffDrawInfo& line = Show(false);
  auto drawAll = [&] {
    int x = test::kLineX;
    for (int e = 0; e < line.EntryCount; ++e) {
      const TLayoutEntry& entry = line.Entries[static_cast<std::size_t>(e)];
      if (!entry.LineStart) {
        line.Staff->GetItem(entry.ItemIndex)->Draw(line, entry, x);
        DrawNoteGroup(line, {}, entry, x, kGroupBeam);
        DrawNoteGroup(line, {}, entry, x, kGroupTriplet);
        DrawSlur(line, {}, entry, x);
      }
      x += entry.Width;
    }
  };
  drawAll();
  EXPECT_FALSE(Draw.Ops.empty());

  // An entry that is not on the line, and a line cut down to nothing.
  TLayoutEntry stray = line.Entries[5];
  const TNotatedItem& item = *line.Staff->GetItem(stray.ItemIndex);
  item.Draw(line, stray, 0);
  DrawNoteGroup(line, {}, stray, 0, kGroupBeam);
  DrawSlur(line, {}, stray, 0);
  for (int count : {1, 2}) {
    line.EntryCount = count;
    drawAll();
  }
  stray.ItemIndex = 65535;
  DrawNoteGroup(line, {}, stray, 0, kGroupTriplet);
  EXPECT_EQ(DrawSlur(line, {}, stray, 0), 65535);
}

}  // namespace
}  // namespace ql
