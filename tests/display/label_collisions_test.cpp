#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawn_line.h"

namespace ql {
namespace {

using test::Bit;
using test::TDrawnLine;
using test::TDrawOp;
using test::TStaffBuilder;

constexpr int kSpace = 8;

// The text a label was drawn as, found by its words.
TDrawOp LabelOp(const TDrawnLine& line, const std::string& text) {
  for (const TDrawOp& op : line.Texts())
    if (op.Text == text) return op;
  ADD_FAILURE() << "\"" << text << "\" was not drawn";
  return {};
}

// A label's cell as the recording context draws text: an em high from its top.
int CellBottom(const TDrawOp& op) {
  return op.Y1 + test::TRecordingMetrics::Em(op.Font);
}

struct TArcSpan {
  int Top = 0;
  int Bottom = 0;
};

// The vertical extent of all the slur strokes drawn, from their ends to their apex.
TArcSpan SlurArcs(const TDrawnLine& line) {
  const auto arcs = line.Draw.Arcs();
  EXPECT_FALSE(arcs.empty());
  TArcSpan span{1 << 20, -(1 << 20)};
  for (const TDrawOp& arc : arcs) {
    const bool up = arc.Start.X > arc.End.X;  // an arc above runs from right to left
    const int middle = (arc.Box.Top + arc.Box.Bottom) / 2;
    span.Top = std::min(span.Top, up ? arc.Box.Top : middle);
    span.Bottom = std::max(span.Bottom, up ? middle : arc.Box.Bottom);
  }
  return span;
}

// Gives every note of the staff the stem direction, then draws the line as the view does.
void DrawWithStems(TDrawnLine& line, TStaffBuilder& staff, int stem) {
  for (int i = 0; i <= staff.Last(); ++i)
    if (auto* note = dynamic_cast<TSongNote*>(staff.Staff->GetItem(i)))
      note->StemDirection = static_cast<uint8_t>(stem);
  line.Open(kSpace);
  line.View->DrawScoreLine(TClip{}, 0, TDrawnLine::kOrigin);
}

TEST(LabelCollisionsTest, ADynamicKeepsOffTheSlurOverItsNote) {
  enum TExpect { kAboveTheArc, kBelowTheArc, kWhereItStood };
  struct Case {
    const char* What;
    int NotePosition;
    int Stem;
    int Curve;  // 0: no slur
    int LabelPosition;
    TExpect Expect;
  };
  const Case cases[] = {
      {"over a slur above high notes", -6, kStemDown, kCurveUp, -8, kAboveTheArc},
      {"under a slur below low notes", 6, kStemUp, kCurveDown, 8, kBelowTheArc},
      {"on the other side of the notes", -6, kStemDown, kCurveUp, 8, kWhereItStood},
      {"at notes without a slur", -6, kStemDown, 0, -8, kWhereItStood},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    TStaffBuilder& staff = line.AddStaff();
    const uint16_t slur = c.Curve ? Bit(TSongNote::SlurOut) : 0;
    staff.Note(c.NotePosition, kDurationQuarter, slur).SetSlurDirection(c.Curve ? c.Curve : 0);
    staff.Note(c.NotePosition, kDurationQuarter, slur);
    auto& dynamic = staff.Make<TDynamicLevelData>(3);  // "mp", at the middle of the slur
    dynamic.SetStaffPosition(c.LabelPosition);
    dynamic.PreserveWidth = false;
    staff.Note(c.NotePosition, kDurationQuarter, slur);
    staff.Note(c.NotePosition);
    DrawWithStems(line, staff, c.Stem);

    const TDrawOp label = LabelOp(line, "mp");
    // Where the label stood, in the test's context: an em high, centred on its position.
    const int stood = line.TextY(kFontStaffItalic, c.LabelPosition);
    switch (c.Expect) {
      case kAboveTheArc: {
        const TArcSpan arcs = SlurArcs(line);
        EXPECT_LE(CellBottom(label), arcs.Top) << c.What;
        EXPECT_GE(CellBottom(label), arcs.Top - 3 * kSpace) << c.What << ": near its note";
        // The view leaves room above the top staff for the lifted label.
        EXPECT_GE(label.Y1, TDrawnLine::kOrigin) << c.What;
        break;
      }
      case kBelowTheArc: {
        const TArcSpan arcs = SlurArcs(line);
        EXPECT_GE(label.Y1, arcs.Bottom) << c.What;
        EXPECT_LE(label.Y1, arcs.Bottom + 3 * kSpace) << c.What << ": near its note";
        // The view leaves room below the last staff for the lowered label.
        EXPECT_LE(CellBottom(label), TDrawnLine::kOrigin + line.View->TotalHeight) << c.What;
        break;
      }
      case kWhereItStood:
        EXPECT_EQ(label.Y1, stood) << c.What;
        break;
    }
  }
}

TEST(LabelCollisionsTest, ATextKeepsOffABarLineThatJoinsStaffs) {
  enum TExpect { kBeforeTheBar, kAfterTheBar, kWhereItStood };
  struct Case {
    const char* What;
    int Style;  // of both staffs
    int OnStaff;
    int Position;
    const char* Text;
    TExpect Expect;
  };
  const Case cases[] = {
      {"short, under the upper staff", kStaffUpperGrand, 0, 8, "dim.", kBeforeTheBar},
      {"long, under the upper staff", kStaffUpperGrand, 0, 8, "decresc. molto", kAfterTheBar},
      {"short, over the lower staff", kStaffUpperGrand, 1, -8, "dim.", kBeforeTheBar},
      {"on the staff lines themselves", kStaffUpperGrand, 0, 0, "dim.", kWhereItStood},
      {"between staffs not joined", kStaffStandard, 0, 8, "dim.", kWhereItStood},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    TStaffBuilder& upper = line.AddStaff(c.Style);
    TStaffBuilder& lower = line.AddStaff(c.Style == kStaffUpperGrand ? kStaffLowerGrand : c.Style);
    int textIndex = 0;
    int barIndex = 0;
    for (int s = 0; s < 2; ++s) {
      TStaffBuilder& staff = s == 0 ? upper : lower;
      staff.Note(0);
      staff.Note(0);
      if (s == c.OnStaff) {
        auto& text = staff.Make<TTextExpression>();
        text.Text = c.Text;
        text.PreserveWidth = false;
        text.SetStaffPosition(c.Position);
        textIndex = staff.Last();
      }
      staff.Note(0);
      staff.Bar();
      if (s == c.OnStaff) barIndex = staff.Last();
      staff.Note(0);
      staff.Note(0);
    }
    line.Open(kSpace);
    line.View->DrawScoreLine(TClip{}, 0, TDrawnLine::kOrigin);

    const TDrawOp label = LabelOp(line, c.Text);
    const int width = static_cast<int>(std::string(c.Text).size()) * line.CharWidth(0);
    const int barLeft = line.XOf(c.OnStaff, barIndex);
    const int barRight = barLeft + line.MeasureOf(c.OnStaff, barIndex);
    const int stood = line.XOf(c.OnStaff, textIndex);
    ASSERT_LT(stood, barLeft) << c.What;
    ASSERT_GT(stood + width, barLeft) << c.What << ": the label must reach the bar line";
    switch (c.Expect) {
      case kBeforeTheBar:
        EXPECT_LT(label.X1 + width, barLeft) << c.What;
        EXPECT_GE(label.X1, 0) << c.What;
        break;
      case kAfterTheBar:
        EXPECT_GT(label.X1, barRight) << c.What;
        EXPECT_LE(label.X1, barRight + kSpace) << c.What;
        break;
      case kWhereItStood:
        EXPECT_EQ(label.X1, stood) << c.What;
        break;
    }
  }
}

// A dynamic at the tip of its note's stem moves on past the tip, away from the head; one
// clear of the stem stays where it stood.
TEST(LabelCollisionsTest, ADynamicKeepsOffTheStemOfItsNote) {
  const struct {
    const char* What;
    int Stem;
    int LabelPosition;
    bool Moves;
  } cases[] = {
      {"above an up stem's tip", kStemUp, -10, true},
      {"below a down stem's tip", kStemDown, 10, true},
      {"far above the stem", kStemUp, -16, false},
  };
  for (const auto& c : cases) {
    TDrawnLine line;
    TStaffBuilder& staff = line.AddStaff();
    auto& dynamic = staff.Make<TDynamicLevelData>(3);
    dynamic.SetStaffPosition(c.LabelPosition);
    dynamic.PreserveWidth = false;
    staff.Note(c.Stem == kStemUp ? -2 : 2);
    staff.Note(0);
    DrawWithStems(line, staff, c.Stem);

    const TDrawOp label = LabelOp(line, "mp");
    const int stood = line.TextY(kFontStaffItalic, c.LabelPosition);
    if (!c.Moves) {
      EXPECT_EQ(label.Y1, stood) << c.What;
      continue;
    }
    EXPECT_EQ(label.Y1 < stood, c.Stem == kStemUp) << c.What << ": away from the head";
    EXPECT_LE(std::abs(label.Y1 - stood), 3 * kSpace) << c.What << ": near its note";
  }
}

}  // namespace
}  // namespace ql
