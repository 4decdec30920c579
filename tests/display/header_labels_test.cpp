// A line scrolled away from its start still names its staffs and joins them: the courtesy
// header stands the labels, the brace or bracket and the opening bar line before its clefs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/bounds_draw_context.h"
#include "display/music_fonts.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "display/staff_labels.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "recording_draw_context.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::TDrawOp;
using test::TRecordingDrawContext;
using test::TStaffBuilder;

constexpr int kSpace = 8;
constexpr int kBar = 4 * 192;
constexpr int kLetter = 8;  // Staff Bold at space 8 advances 8 pixels a character

TEST(HeaderLabelsTest, LongWordsShortenToTheirFirstThreeLetters) {
  const struct {
    const char* Name;
    const char* Short;
  } cases[] = {
      {"Violins 1", "Vio. 1"}, {"2 Clarinets in A", "2 Cla. in A"},
      {"Viola", "Viola"},      {"Timpani in A-E", "Tim. in A-E"},
      {"Piano-2", "Piano-2"},  {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortStaffName(c.Name), c.Short) << c.Name;
}

// The whole view as the window and the render command show it, with staff names on.
struct TScrolledView {
  test::TRecordingDrawDevice Device;
  TStaffColorHandles Colors;
  TMusicScore Score;
  std::unique_ptr<TScoreViewState> View;
  TRecordingDrawContext Paint{Device.Metrics};

  // A staff of six bars of quarters in the clef.
  void AddStaff(const char* name, TStaffStyle style, int clef = kClefTreble) {
    TStaffBuilder b;
    b.Make<TClefData>(clef);
    for (int bar = 0; bar < 6; ++bar) {
      for (int n = 0; n < 4; ++n) b.Note(n - 2);
      if (bar < 5) b.Bar();
    }
    b.Staff->StaffStyle = style;
    std::snprintf(b.Staff->StaffName, sizeof b.Staff->StaffName, "%s", name);
    Score.AddStaff(std::move(b.Staff));
  }
  // Opens the view the given width wide at the third bar and paints it.
  void Open(int width) {
    AuditScore(Score, true);
    Score.ViewStaffSpace = kSpace;
    Score.ShowStaffNames = 1;
    View = std::make_unique<TScoreViewState>(Score, Colors, width, 600);
    View->StaffLabels = true;
    View->FillGroup(View->FirstStaffGroup());
    View->MoveLeftEdge(2 * kBar);
    View->Relayout();
    Paint.Clear();
    View->Paint(Paint, TClip{0, width});
  }
  const TScoreDrawInfo& Info() const { return *View->DrawInfo; }
  int StavesX() const { return Info().CourtesyStavesX; }
  std::vector<TDrawOp> Labels() const {
    std::vector<TDrawOp> labels;
    for (const TDrawOp& op : Paint.Texts())
      if (op.Font.Face != kMusicFontFace) labels.push_back(op);
    return labels;
  }
  // The box a mark covers, as the window's bounds context takes it.
  TRect BoxOf(const TDrawOp& op) {
    TBoundsDrawContext bounds(Paint, false);
    bounds.SelectFont(op.Font);
    bounds.SelectPen(op.Pen);
    bounds.SetTextAlign(op.Align);
    if (op.Kind == TDrawOp::TextOut) bounds.TextOut(op.X1, op.Y1, op.Text);
    if (op.Kind == TDrawOp::Line) bounds.Line(op.X1, op.Y1, op.X2, op.Y2);
    return bounds.Take();
  }
  int StaffTop(int shown) const { return Info().Shown(shown).StaffY - 2 * kSpace; }
  int StaffBottom(int shown) const { return Info().Shown(shown).StaffY + 2 * kSpace; }
};

// The full name where the view leaves it room, a short form where it is narrow, and as much
// of that as fits where even that is too wide; each staff as its own name allows.
TEST(HeaderLabelsTest, NamesShortenAsTheViewNarrows) {
  const struct {
    int Width;
    const char* Clarinets;
    const char* Oboe;
  } cases[] = {
      {6 * 16 * kLetter, "2 Clarinets in A", "Oboe"},
      {6 * 11 * kLetter, "2 Cla. in A", "Oboe"},
      {6 * 4 * kLetter, "2 Cl", "Oboe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    TScrolledView view;
    view.AddStaff("2 Clarinets in A", kStaffStandard);
    view.AddStaff("Oboe", kStaffStandard);
    view.Open(c.Width);
    ASSERT_GT(view.Info().CourtesyWidth, 0);
    const std::vector<TDrawOp> labels = view.Labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].Text, c.Clarinets);
    EXPECT_EQ(labels[1].Text, c.Oboe);
    for (const TDrawOp& label : labels) EXPECT_LE(view.BoxOf(label).Right, view.StavesX());
  }
}

// Scrolled, a brace or bracket still joins the staffs it joins at the line's start, right
// of the labels and left of the clefs, and none of the header's marks overlaps another's or
// the first notes after it.
TEST(HeaderLabelsTest, TheHeaderJoinsTheStaffsBesideTheirLabelsWithoutOverlap) {
  for (const bool orchestral : {false, true}) {
    SCOPED_TRACE(orchestral ? "an orchestral group" : "a grand staff and another staff");
    TScrolledView view;
    if (orchestral) {
      view.AddStaff("Violins 1", kStaffOrchestral);
      view.AddStaff("Violins 2", kStaffOrchestral);
      view.AddStaff("Violas", kStaffOrchestral, kClefAlto);
    } else {
      view.AddStaff("Piano", kStaffUpperGrand);
      view.AddStaff("Piano-2", kStaffLowerGrand, kClefBass);
      view.AddStaff("Cello", kStaffStandard, kClefBass);
    }
    view.Open(1200);
    const TScoreDrawInfo& info = view.Info();
    ASSERT_GT(info.CourtesyWidth, 0);
    const int staves = view.StavesX();

    // A label a row: the grand staff's once, between its two staffs.
    const std::vector<TDrawOp> labels = view.Labels();
    ASSERT_EQ(labels.size(), orchestral ? 3u : 2u);
    int labelsRight = INT_MIN;
    for (const TDrawOp& label : labels)
      labelsRight = std::max(labelsRight, view.BoxOf(label).Right);
    if (!orchestral) {
      const TRect piano = view.BoxOf(labels[0]);
      EXPECT_EQ(labels[0].Text, "Piano");
      EXPECT_GT(piano.Top, view.StaffBottom(0) - kSpace);
      EXPECT_LT(piano.Bottom, view.StaffTop(1) + kSpace);
    }

    // The opening bar line runs at the staves' start from the top staff to the bottom one.
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (const TDrawOp& line : view.Paint.Lines())
      if (line.X1 == line.X2 && line.X1 >= staves && line.X1 < info.CourtesySignsX) {
        top = std::min({top, line.Y1, line.Y2});
        bottom = std::max({bottom, line.Y1, line.Y2});
      }
    EXPECT_EQ(top, view.StaffTop(0));
    EXPECT_EQ(bottom, view.StaffBottom(2));

    // The brace's curves from the upper grand staff's top to the lower one's bottom, or the
    // bracket's hooks above the top staff and below the bottom one, all right of the labels.
    int curvesTop = INT_MAX;
    int curvesBottom = INT_MIN;
    int curves = 0;
    for (const TDrawOp& arc : view.Paint.Arcs()) {
      if (arc.Box.Left >= info.CourtesyWidth) continue;
      ++curves;
      EXPECT_GT(std::min(arc.Start.X, arc.End.X), labelsRight);
      EXPECT_LE(std::max(arc.Start.X, arc.End.X), staves + 2 * kSpace);
      curvesTop = std::min(curvesTop, arc.Box.Top);
      curvesBottom = std::max(curvesBottom, arc.Box.Bottom);
    }
    ASSERT_GT(curves, 0);
    if (orchestral) {
      EXPECT_LT(curvesTop, view.StaffTop(0));
      EXPECT_GT(curvesBottom, view.StaffBottom(2));
    } else {
      EXPECT_EQ(curvesTop, view.StaffTop(0));
      EXPECT_EQ(curvesBottom, view.StaffBottom(1));
    }

    // Labels, the header's clefs and the notes after the header, each clear of the others.
    std::vector<TRect> marks;
    std::vector<int> kinds;  // 0 label, 1 header sign, 2 note after the header
    for (const TDrawOp& op : view.Paint.Texts()) {
      const bool music = op.Font.Face == kMusicFontFace;
      marks.push_back(view.BoxOf(op));
      kinds.push_back(!music ? 0 : op.X1 < info.CourtesyWidth ? 1 : 2);
    }
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1), 3);
    for (std::size_t a = 0; a < marks.size(); ++a)
      for (std::size_t b = a + 1; b < marks.size(); ++b) {
        if (kinds[a] == kinds[b]) continue;
        const TRect& p = marks[a];
        const TRect& q = marks[b];
        EXPECT_FALSE(p.Left < q.Right && q.Left < p.Right && p.Top < q.Bottom && q.Top < p.Bottom)
            << "marks " << a << " and " << b;
      }
  }
}

// The number of a bar line right after the header shows whole, clear of the header's cut.
TEST(HeaderLabelsTest, TheFirstBarLinesNumberShowsWhole) {
  TScrolledView view;
  view.AddStaff("Violins 1", kStaffStandard);
  view.AddStaff("Violins 2", kStaffStandard);
  view.Score.MeasureNumberStyle = kBarNumberBoxed;
  view.Score.MeasureNumberInterval = 1;
  view.Score.MeasureStart = 98;  // a number of three digits, wider than the space kept clear
  view.Open(1200);
  const TScoreDrawInfo& info = view.Info();
  const TStaffDrawInfo& top = info.Shown(0);
  ASSERT_EQ(top.Staff->GetItem(top.LeadInEnd)->GetItemType(), kBarLineItem);
  EXPECT_GT(info.CourtesyNumberReach, 0);
  int frames = 0;
  for (const TDrawOp& op : view.Paint.OfKind(TDrawOp::Rectangle)) {
    if (op.Box.Left >= info.CourtesyWidth + 4 * kSpace) continue;
    ++frames;
    EXPECT_GE(op.Box.Left, info.CourtesyWidth - kSpace / 2);
  }
  EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace ql
