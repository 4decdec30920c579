#include "display/bar_line_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "drawn_line.h"
#include "notation/signatures.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TDrawOp;
using test::TGlyphMark;

constexpr int kSpace = 8;  // line weight 1; every music glyph one space wide

// The device y range that the vertical strokes of the last drawing cover.
struct TSpan {
  int Top = INT_MAX, Bottom = INT_MIN;
  bool operator==(const TSpan&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSpan& span) {
  return out << span.Top << ".." << span.Bottom;
}

TSpan StrokeSpan(const TDrawnLine& line) {
  TSpan span;
  for (const TDrawOp& op : line.Strokes()) {
    span.Top = std::min({span.Top, op.Y1, op.Y2});
    span.Bottom = std::max({span.Bottom, op.Y1, op.Y2});
  }
  return span;
}

TSpan PositionSpan(const TDrawnLine& line, int top, int bottom) {
  return {line.Painter->PositionY(top), line.Painter->PositionY(bottom)};
}

TEST(BarLineDrawingTest, ABarLineAfterAnotherLeavesOutWhatTheOtherDrew) {
  struct Case {
    int Before, Style, Kind;
    bool BeforeHidden;
  };
  const Case cases[] = {
      {kBarSectionClose, kBarSectionOpen, kBarDouble, false},
      {kBarLocalRepeatClose, kBarLocalRepeatOpen, kBarKindRepeatDots, false},
      {kBarMasterRepeatClose, kBarMasterRepeatOpen, kBarLocalRepeatOpen, false},
      {kBarSingle, kBarLocalRepeatOpen, kBarLocalRepeatOpen, false},
      {kBarLocalRepeatClose, kBarMasterRepeatOpen, kBarMasterRepeatOpen, false},
      {kBarMasterRepeatClose, kBarSectionOpen, kBarSectionOpen, false},
      // A hidden bar line drew nothing to leave out.
      {kBarLocalRepeatClose, kBarLocalRepeatOpen, kBarLocalRepeatOpen, true},
      {kBarSectionClose, 40, 40, false},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& staff = line.AddStaff();
    staff.Note(0);
    staff.Bar(c.Before).Visibility = c.BeforeHidden ? kVisibilityNever : kVisibilityDefault;
    auto& bar = staff.Bar(c.Style);
    line.Open(kSpace);
    EXPECT_EQ(EffectiveBarKind(bar, line.Shown(0), line.EntryOf(0, 3)), c.Kind)
        << c.Before << " then " << c.Style;
    EXPECT_EQ(line.EntryOf(0, 3).Width, line.Painter->BarLineWidth(c.Kind));
  }
}

TEST(BarLineDrawingTest, TheStaffsOwnBarLinesKeepTheirStyleOrFollowTheGroup) {
  TDrawnLine line;
  auto& first = line.AddStaff();
  first.Bar(kBarLocalRepeatClose);
  auto& closing = static_cast<TBarLineData&>(*first.Staff->GetItem(first.Staff->LastIndex()));
  closing.BarStyle = kBarLocalRepeatOpen;  // right after a repeat close, yet its own style
  line.AddStaff(kStaffStandard);
  line.Open(kSpace);
  const auto& opening = static_cast<TBarLineData&>(*line.Shown(0).Staff->GetItem(0));
  EXPECT_EQ(EffectiveBarKind(closing, line.Shown(0), line.EntryOf(0, 2)), kBarLocalRepeatOpen);
  EXPECT_EQ(EffectiveBarKind(opening, line.Shown(0), line.EntryOf(0, 0)), kBarSingle);

  // One orchestral staff anywhere in the view opens every staff's line with a section bar.
  line.Shown(1).Staff->StaffStyle = kStaffOrchestral;
  for (int staff : {0, 1})
    EXPECT_EQ(EffectiveBarKind(opening, line.Shown(staff), line.EntryOf(staff, 0)),
              kBarSectionOpen);
}

TEST(BarLineDrawingTest, RepeatOpenAfterRepeatCloseDrawsOnlyItsDots) {
  TDrawnLine line;
  auto& staff = line.AddStaff();
  staff.Note(0);
  staff.Bar(kBarLocalRepeatClose);
  staff.Bar(kBarLocalRepeatOpen);
  line.Open(kSpace);
  const int x = line.XOf(0, 3);
  line.DrawItem(0, 3);
  EXPECT_TRUE(line.Strokes().empty());
  EXPECT_EQ(line.Glyphs(), std::vector<TGlyphMark>{line.Glyph(kGlyphRepeatDots, x + 2, 0)});

  // The closing bar draws its dots and both strokes.
  line.DrawItem(0, 2);
  EXPECT_EQ(line.Strokes().size(), 2u);
  EXPECT_EQ(line.Glyphs().size(), 1u);
}

TEST(BarLineDrawingTest, BarNumbersStandAboveTheFirstStaffAtTheirInterval) {
  TDrawnLine line;
  for (int staffIndex = 0; staffIndex < 2; ++staffIndex) {
    auto& staff = line.AddStaff();
    for (int bar = 0; bar < 12; ++bar) {
      staff.Note(0);
      staff.Bar();
    }
  }
  // Item 0 opens the staff, bar lines stand at 2, 4 .. 24, the staff closes at 25.
  line.Score.MeasureNumberStyle = 1;
  line.Score.MeasureStart = 1;
  line.Score.MeasureNumberInterval = 5;
  line.Open(kSpace);
  using TNumbers = std::vector<std::pair<int, std::string>>;  // item index, text
  auto numbersOn = [&](int staff) {
    TNumbers numbers;
    const TMusicStaff& items = *line.Shown(staff).Staff;
    for (int i = 0; i <= items.LastIndex(); ++i) {
      if (items.GetItem(i)->GetItemType() != kBarLineItem) continue;
      line.DrawItem(staff, i);
      for (const TDrawOp& op : line.Texts()) {
        numbers.emplace_back(i, op.Text);
        // Centred on the bar line, 4.5 spaces above the middle line.
        const int width = static_cast<int>(op.Text.size()) * line.CharWidth(kFontStaffBold);
        EXPECT_EQ(op.X1, line.XOf(staff, i) + line.MeasureOf(staff, i) / 2 - width / 2);
        EXPECT_EQ(op.Y1, line.TextY(kFontStaffBold, -9));
      }
    }
    return numbers;
  };
  EXPECT_EQ(numbersOn(0), (TNumbers{{8, "5"}, {18, "10"}}));
  EXPECT_TRUE(numbersOn(1).empty());

  // A bar line the audit left out of the count has no number, and the count moves on.
  static_cast<TBarLineData*>(line.Shown(0).Staff->GetItem(8))->NotCounted = true;
  line.Relayout();
  EXPECT_EQ(numbersOn(0), (TNumbers{{10, "5"}, {20, "10"}}));
  static_cast<TBarLineData*>(line.Shown(0).Staff->GetItem(8))->NotCounted = false;
  line.Relayout();

  // The staff's closing bar line (15 here) shows none.
  line.Score.MeasureStart = 2;
  EXPECT_EQ(numbersOn(0), (TNumbers{{6, "5"}, {16, "10"}}));

  // Without an interval or a style there are none; an unknown style is plain.
  line.Score.MeasureStart = 1;
  line.Score.MeasureNumberInterval = 0;
  EXPECT_TRUE(numbersOn(0).empty());
  line.Score.MeasureNumberInterval = 5;
  line.Score.MeasureNumberStyle = 0;
  EXPECT_TRUE(numbersOn(0).empty());
  line.Score.MeasureNumberStyle = 9;
  EXPECT_EQ(numbersOn(0), (TNumbers{{8, "5"}, {18, "10"}}));
  EXPECT_TRUE(line.Draw.OfKind(TDrawOp::Ellipse).empty());
  EXPECT_TRUE(line.Draw.OfKind(TDrawOp::Rectangle).empty());
  // Numbers past the largest integer are not drawn rather than wrapped around.
  line.Score.MeasureStart = INT_MAX;
  line.Score.MeasureNumberInterval = 1;
  EXPECT_TRUE(numbersOn(0).empty());
}

TEST(BarLineDrawingTest, JoinedStaffsDrawTheirBarLinesThroughTheSpaceBetween) {
  struct Case {
    const char* What;
    std::vector<int> Styles;
    // Per staff: the stroke span of a bar line inside the line, in staff positions.
    std::vector<std::pair<int, int>> Spans;
  };
  const Case cases[] = {
      {"grand staff", {kStaffUpperGrand, kStaffLowerGrand}, {{-4, 12}, {-12, 4}}},
      {"orchestra",
       {kStaffOrchestral, kStaffOrchestral, kStaffOrchestral},
       {{-4, 12}, {-12, 12}, {-12, 4}}},
      {"orchestra above a soloist",
       {kStaffOrchestral, kStaffOrchestral, kStaffStandard},
       {{-4, 12}, {-12, 4}, {-4, 4}}},
      // With its partner not shown, a grand staff's bar lines stay on the staff.
      {"upper grand staff alone", {kStaffUpperGrand}, {{-4, 4}}},
      {"lower grand staff on top", {kStaffLowerGrand, kStaffStandard}, {{-4, 4}, {-4, 4}}},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    for (int style : c.Styles) line.AddStaff(style).Note(0);
    line.Open(kSpace);
    for (std::size_t s = 0; s < c.Styles.size(); ++s) {
      const int staff = static_cast<int>(s);
      line.DrawItem(staff, line.Shown(staff).Staff->LastIndex());
      EXPECT_EQ(StrokeSpan(line), PositionSpan(line, c.Spans[s].first, c.Spans[s].second))
          << c.What << ", staff " << s;
    }
  }
}

TEST(BarLineDrawingTest, OpeningBarLinesJoinTheGroupWithAnOrchestralBracket) {
  TDrawnLine line;
  for (int i = 0; i < 3; ++i) line.AddStaff(kStaffOrchestral).Note(0);
  line.Open(kSpace);
  const int x = line.XOf(0, 0);
  const int thick = kSpace * 2 / 3;
  const std::pair<int, int> spans[] = {{-4, 12}, {-12, 12}, {-12, 4}};
  for (int staff = 0; staff < 3; ++staff) {
    line.DrawItem(staff, 0);
    EXPECT_EQ(StrokeSpan(line), PositionSpan(line, spans[staff].first, spans[staff].second));
    // A section open: the thick stroke, a gap, the thin one.
    EXPECT_EQ(line.Strokes().size(), static_cast<std::size_t>(thick + 1)) << staff;
    const auto arcs = line.Draw.Arcs();
    if (staff == 1) {
      EXPECT_TRUE(arcs.empty());
      continue;
    }
    // The bracket's ends curl away from the staff: above the top line, below the bottom.
    ASSERT_FALSE(arcs.empty()) << staff;
    for (const TDrawOp& arc : arcs) {
      if (staff == 0)
        EXPECT_LE(arc.Box.Bottom, line.Painter->PositionY(-4));
      else
        EXPECT_GE(arc.Box.Top, line.Painter->PositionY(4));
      EXPECT_LE(std::abs(arc.Box.Left + arc.Box.Right - 2 * x), 1);
    }
  }
}

TEST(BarLineDrawingTest, ASingleStaffOpensWithoutAPlainBarLine) {
  for (int style : {kStaffStandard, kStaffOrchestral, kStaffUpperGrand}) {
    TDrawnLine line;
    line.AddStaff(style).Note(0);
    line.Open(kSpace);
    line.DrawItem(0, 0);
    EXPECT_EQ(line.Strokes().empty(), style != kStaffOrchestral) << style;
  }
  TDrawnLine two;
  two.AddStaff().Note(0);
  two.AddStaff().Note(0);
  two.Open(kSpace);
  two.DrawItem(0, 0);
  EXPECT_EQ(StrokeSpan(two), PositionSpan(two, -4, 12));
}

TEST(BarLineDrawingTest, RepeatCountsStandAboveTheTopRowOnly) {
  TDrawnLine line;
  for (int i = 0; i < 2; ++i) line.AddStaff().Bar(kBarLocalRepeatClose, 3);
  line.Open(kSpace);
  line.DrawItem(0, 1);
  const auto texts = line.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "(3)");
  const int width = 3 * line.CharWidth(kFontStaffBold);
  EXPECT_EQ(texts[0].X1, line.XOf(0, 1) + line.MeasureOf(0, 1) / 2 - width / 2);
  EXPECT_EQ(texts[0].Y1, line.TextY(kFontStaffBold, -8));
  line.DrawItem(1, 1);
  EXPECT_TRUE(line.Texts().empty());
}

// A bar number keeps clear of what stands under it: a repeat count on its bar line or on
// the closing repeat just before, and notes beside the bar line that reach higher.
TEST(BarLineDrawingTest, BarNumbersStackAboveRepeatCountsAndHighNotes) {
  struct Case {
    const char* What;
    std::vector<int> Bars;  // bar styles, the last one numbered
    int Before, After;      // positions of the notes on either side (0: on the middle line)
    int Number;             // the position the number is centred on
    int FlowBefore = -1;    // a flow direction written just before the bar line (at -8)
    int FlowAfter = -1;     // and just after it
  };
  const Case cases[] = {
      {"nothing in the way", {kBarSingle}, 0, 0, -9},
      {"a closing repeat's count", {kBarLocalRepeatClose}, 0, 0, -13},
      {"the count of the repeat just before",
       {kBarLocalRepeatClose, kBarLocalRepeatOpen},
       0,
       0,
       -13},
      // C7 with its stem down: the head and its accidental take 2 more, the frame 2 more.
      {"a high note before", {kBarSingle}, -15, 0, -15 - 2 - 1 - 2 - 1},
      {"a high note after", {kBarSingle}, 0, -12, -12 - 2 - 1 - 2 - 1},
      // Half a label above the mark, then the number's own half and a position between.
      {"D.S. al Coda ending at the bar line",
       {kBarSingle},
       0,
       0,
       -8 - 2 - 1 - 2,
       kFlowDalSegnoAlCoda},
      {"Coda after it, its sign above the word",
       {kBarSingle},
       0,
       0,
       -8 - 2 - 5 - 2 - 1 - 2,
       -1,
       kFlowCoda},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TDrawnLine line;
    auto& staff = line.AddStaff();
    staff.Note(c.Before);
    if (c.FlowBefore >= 0) staff.Make<TFlowDirection>(c.FlowBefore).ExpressionPosition = -8;
    for (int style : c.Bars) staff.Bar(style, 2);
    if (c.FlowAfter >= 0) staff.Make<TFlowDirection>(c.FlowAfter).ExpressionPosition = -8;
    staff.Note(c.After);
    line.Score.MeasureNumberStyle = 1;
    line.Score.MeasureNumberInterval = 1;
    line.Open(kSpace);
    const int numbered = static_cast<int>(c.Bars.size()) + (c.FlowBefore >= 0 ? 2 : 1);
    EXPECT_EQ(BarNumberPosition(*line.Shown(0).Staff, numbered), c.Number);
    line.DrawItem(0, numbered);
    const auto texts = line.Texts();
    const auto number = std::find_if(texts.begin(), texts.end(), [](const TDrawOp& op) {
      return std::isdigit(static_cast<unsigned char>(op.Text.front())) != 0;
    });
    ASSERT_NE(number, texts.end());
    EXPECT_EQ(number->Y1, line.TextY(kFontStaffBold, c.Number));
  }
}

TEST(BarLineDrawingTest, AnEndingBracketsTheRestOfItsBar) {
  struct Case {
    int BoundaryTop, Line, HookEnd;
  };
  // The hook is two spaces long unless that would bring it down to the staff.
  const Case cases[] = {{-12, -11, -7}, {-20, -19, -15}, {-8, -7, -6}};
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& staff = line.AddStaff();
    staff.Make<TSpecialEnding>(uint8_t{0x03});
    staff.Note(0);
    staff.Note(0);
    staff.Bar();
    staff.Note(0);
    staff.Staff->BoundaryTop = c.BoundaryTop;
    line.Open(kSpace);
    // Notes are as wide as the test says.
    for (int i : {2, 3, 5}) line.EntryOf(0, i).Width = 30;
    const int x = line.XOf(0, 1);
    const int reach = line.EntryOf(0, 1).Width + 60;
    line.DrawItem(0, 1);
    const int lineY = line.Painter->PositionY(c.Line);
    const auto lines = line.Draw.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].X1, x);
    EXPECT_EQ(lines[0].X2, x);
    EXPECT_EQ(std::minmax(lines[0].Y1, lines[0].Y2),
              std::minmax(lineY, line.Painter->PositionY(c.HookEnd)))
        << c.BoundaryTop;
    EXPECT_EQ(lines[1].X1, x);
    EXPECT_EQ(lines[1].X2, x + reach - kSpace);
    EXPECT_EQ(lines[1].Y1, lineY);
    const auto texts = line.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, " 1.2.");
    EXPECT_EQ(texts[0].X1, x);
    EXPECT_EQ(texts[0].Y1, line.TextY(kFontStaffBold, c.BoundaryTop + 3));
    EXPECT_EQ(line.MeasureOf(0, 1), line.CharWidth(kFontStaffBold));
  }
}

TEST(BarLineDrawingTest, AnEndingOffTheLineDrawsWithoutReach) {
  TDrawnLine line;
  line.AddStaff().Make<TSpecialEnding>(uint8_t{0x80});
  line.Open(kSpace);
  TLayoutEntry loose = line.EntryOf(0, 1);  // not an entry of the line
  TStaffDrawInfo& info = line.Select(0);
  line.Draw.Clear();
  info.Staff->GetItem(1)->Draw(info, loose, 50);
  const auto lines = line.Draw.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].X2, 50 - kSpace);
  EXPECT_EQ(line.Texts()[0].Text, " D.");
}

// An ending that closes with a repeat is shut over the repeat's last stroke: the bracket runs
// to that stroke and turns down there, so that the reader sees where to go back from.
TEST(BarLineDrawingTest, AnEndingClosedByARepeatReachesItsLastStrokeAndHooks) {
  for (int style : {kBarLocalRepeatClose, kBarMasterRepeatClose}) {
    SCOPED_TRACE(style);
    TDrawnLine line;
    auto& staff = line.AddStaff();
    staff.Make<TSpecialEnding>(uint8_t{0x01});
    staff.Note(0);
    staff.Note(0);
    staff.Bar(style);
    staff.Note(0);
    staff.Staff->BoundaryTop = -12;
    line.Open(kSpace);
    line.DrawItem(0, 4);
    int lastStroke = INT_MIN;
    for (const TDrawOp& op : line.Strokes()) lastStroke = std::max(lastStroke, op.X1);

    const int x = line.XOf(0, 1);
    line.DrawItem(0, 1);
    const int lineY = line.Painter->PositionY(-11);
    const int hookEnd = line.Painter->PositionY(-7);
    const auto lines = line.Draw.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::minmax(lines[1].X1, lines[1].X2), std::minmax(x, lastStroke));
    EXPECT_EQ(lines[1].Y1, lineY);
    EXPECT_EQ(lines[1].Y2, lineY);
    // The closing hook: down from the bracket's right end, as long as the opening one.
    EXPECT_EQ(lines[2].X1, lastStroke);
    EXPECT_EQ(lines[2].X2, lastStroke);
    EXPECT_EQ(std::minmax(lines[2].Y1, lines[2].Y2), std::minmax(lineY, hookEnd));
  }
}

// A C clef opens with two strokes of its own; right after a bar line it keeps a whole head
// clear of the bar's last stroke so that it does not read as more strokes of the bar.
TEST(BarLineDrawingTest, ACClefAfterABarLineKeepsAHeadClearOfIt) {
  for (int clef : {kClefAlto, kClefTenor})
    for (int style : {kBarDouble, kBarSingle, kBarSectionClose}) {
      SCOPED_TRACE(std::to_string(clef) + " after " + std::to_string(style));
      TDrawnLine line;
      auto& staff = line.AddStaff();
      staff.Note(0, kDurationWhole);
      staff.Bar(style);
      staff.Make<TClefData>(static_cast<uint8_t>(clef));
      staff.Note(0, kDurationWhole);
      line.Open(kSpace);
      line.DrawItem(0, 2);
      int lastStroke = INT_MIN;
      for (const TDrawOp& op : line.Strokes()) lastStroke = std::max(lastStroke, op.X1);
      line.DrawItem(0, 3);
      const auto glyphs = line.Glyphs();
      ASSERT_FALSE(glyphs.empty());
      const int head = line.Painter->GlyphWidth(kGlyphWholeHead);
      EXPECT_GE(glyphs.front().X - lastStroke, head);
    }
}

}  // namespace
}  // namespace ql
