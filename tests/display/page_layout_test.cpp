// Systems and pages on the recording device, whose glyphs are each one space wide: where the
// line is cut, how a system fills the width, and how systems stack on pages.
#include "display/page_layout.h"
#include "display/page_score_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "display/system_breaks.h"
#include "notation/score.h"
#include "notation/staff.h"
#include "perform/score_player.h"
#include "recording_draw_context.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::TRecordingDrawContext;
using test::TRecordingDrawDevice;
using test::TStaffBuilder;

// The staff space the views open at; a system's Space is compared with it to tell whether the
// system was shrunk.
constexpr int kSpace = 8;
// Slack, in the same units as the ink boxes, for the pen width that the measure adds around a line
// at the left and right edges.
constexpr int kPen = 2;

// Tests add staffs first and then call Open, which builds the view from Score; Shown and
// BreakIntoSystems need that view. Members are destroyed in reverse order, so View goes before the
// Score and Colors it was made with.
class PageLayoutTest : public ::testing::Test {
 protected:
  // A staff of the given bars, each of notesPerBar quarter notes, stepping through the staff.
  void AddStaff(int bars, int notesPerBar, const char* name = "Piano") {
    TStaffBuilder b;
    for (int bar = 0; bar < bars; ++bar) {
      // Positions cycle through -3 to 3, so neighbouring bars differ: bar 5, note 3 gives 8 % 7 -
      // 3 = -2.
      for (int n = 0; n < notesPerBar; ++n) b.Note((bar + n) % 7 - 3);
      // Bar lines go only between bars, so 30 bars take 29 calls and a staff of one bar takes
      // none, which the test without bar lines relies on.
      if (bar + 1 < bars) b.Bar();
    }
    Score.AddStaff(std::move(b.Staff));
    std::snprintf(Score.Staffs.back()->StaffName, sizeof Score.Staffs.back()->StaffName, "%s",
                  name);
  }
  TScoreViewState& Open() {
    // Set before the view state is constructed from the score, so that the view starts at this
    // space.
    Score.ViewStaffSpace = kSpace;
    View = std::make_unique<TScoreViewState>(Score, Colors, 800, 600);
    View->StaffLabels = true;
    // EXPECT rather than ASSERT, because the fatal form can only be used in a function returning
    // void.
    EXPECT_TRUE(View->FillGroup(View->FirstStaffGroup()));
    return *View;
  }
  // The bar lines of the top staff that a system shows, by item index, and where the line
  // of the system ends.
  struct TShown {
    std::vector<int> BarLines;
    int Right = 0;
  };
  // Lays the span out on the shared View and reads the result back from the top staff. View keeps
  // showing that span afterwards, so the state a test reads from it belongs to the last call.
  TShown Shown(const TSystemSpan& span, int width) {
    ShowSystem(*View, span, width);
    const TStaffDrawInfo& top = View->DrawInfo->Shown(0);
    TShown shown;
    int x = View->XOffset;
    for (int e = 0; e < top.EntryCount; ++e) {
      const TLayoutEntry& entry = top.Entries[static_cast<std::size_t>(e)];
      // The width is added before the filter below, so Right covers the lead-in too even though
      // its items are not reported.
      x += entry.Width;
      // Entries that open the line, or that belong to the lead-in, are not part of the music this
      // system holds; counting their bar lines would upset the comparison with AllBarLines.
      if (entry.LineStart || entry.ItemIndex < top.LeadInEnd) continue;
      const TNotatedItem* item = ItemOfEntry(top, entry);
      if (item && item->GetItemType() == kBarLineItem) shown.BarLines.push_back(entry.ItemIndex);
    }
    shown.Right = x;
    return shown;
  }
  // Gives item indices in the top staff, the same numbering Shown uses, so the two lists compare
  // directly. LastIndex is an index and not a count, hence the inclusive bound.
  std::vector<int> AllBarLines() const {
    std::vector<int> bars;
    const TMusicStaff& staff = *Score.Staffs[0];
    for (int i = 0; i <= staff.LastIndex(); ++i)
      if (staff.GetItem(i)->GetItemType() == kBarLineItem) bars.push_back(i);
    return bars;
  }

  TRecordingDrawDevice Device;
  TStaffColorHandles Colors;
  TMusicScore Score;
  std::unique_ptr<TScoreViewState> View;
};

TEST_F(PageLayoutTest, SystemsHoldEveryBarOnceInOrderAndFillTheWidth) {
  for (const int width : {300, 520, 1000}) {
    // The fixture's score is reused for each width, so the staffs of the previous round have to go
    // first.
    Score.Staffs.clear();
    AddStaff(30, 4, "Upper");
    AddStaff(30, 4, "Lower");
    Open();
    const std::vector<TSystemSpan> systems = BreakIntoSystems(*View, width);
    ASSERT_GT(systems.size(), 1u) << width;
    // Bar lines of all systems joined in order. Equality with AllBarLines then rules out a bar
    // line lost, repeated or out of order at a cut.
    std::vector<int> seen;
    for (std::size_t i = 0; i < systems.size(); ++i) {
      const TSystemSpan& span = systems[i];
      EXPECT_EQ(span.StartTicks, i == 0 ? 0 : systems[i - 1].EndTicks) << width;
      EXPECT_EQ(span.AfterBarLine, i > 0);
      EXPECT_TRUE(span.EndsAtBarLine);
      EXPECT_EQ(span.LastOfPiece, i + 1 == systems.size());
      EXPECT_EQ(span.ShowsFirstBar, i > 0);
      const TShown shown = Shown(span, width);
      seen.insert(seen.end(), shown.BarLines.begin(), shown.BarLines.end());
      // The last system is not required to fill the line, only to stay within it; the others must
      // end exactly at the width.
      if (span.LastOfPiece)
        EXPECT_LE(shown.Right, width);
      else
        EXPECT_EQ(shown.Right, width) << "system " << i << " of width " << width;
      // Both staffs end at the same bar line.
      int lowerRight = View->XOffset;
      const TStaffDrawInfo& lower = View->DrawInfo->Shown(1);
      for (int e = 0; e < lower.EntryCount; ++e) lowerRight += lower.Entries[e].Width;
      EXPECT_EQ(lowerRight, shown.Right);
    }
    EXPECT_EQ(seen, AllBarLines()) << width;
    // The first system shows its opening bar line and one more than the bars it holds.
    EXPECT_EQ(systems[1].FirstBar, static_cast<int>(Shown(systems[0], width).BarLines.size()));
  }
}

// With a single bar there is no bar line to cut at, so systems end between notes. Each starts at
// the tick where the one before ended, and keeps the full staff space: the line is cut, not
// shrunk.
TEST_F(PageLayoutTest, ASongWithoutBarLinesIsCutBeforeTheNoteThatNoLongerFits) {
  AddStaff(1, 120);
  Open();
  const int width = 400;
  const std::vector<TSystemSpan> systems = BreakIntoSystems(*View, width);
  ASSERT_GT(systems.size(), 2u);
  for (std::size_t i = 0; i + 1 < systems.size(); ++i) {
    EXPECT_FALSE(systems[i].EndsAtBarLine);
    EXPECT_EQ(systems[i].Space, kSpace);
    EXPECT_EQ(systems[i + 1].StartTicks, systems[i].EndTicks);
    EXPECT_EQ(Shown(systems[i], width).Right, width);
  }
  EXPECT_TRUE(systems.back().LastOfPiece);
  EXPECT_LE(Shown(systems.back(), width).Right, width);
}

// The 60-note bar is not split, since the song has bar lines. It gets a system of its own at a
// smaller space, while the four-note bars on either side keep the normal one.
TEST_F(PageLayoutTest, ABarWiderThanThePageIsDrawnSmallerToFit) {
  TStaffBuilder b;
  for (int n = 0; n < 4; ++n) b.Note(0);
  b.Bar();
  for (int n = 0; n < 60; ++n) b.Note(n % 5);
  b.Bar();
  for (int n = 0; n < 4; ++n) b.Note(0);
  Score.AddStaff(std::move(b.Staff));
  Open();
  const int width = 500;
  const std::vector<TSystemSpan> systems = BreakIntoSystems(*View, width);
  ASSERT_EQ(systems.size(), 3u);
  EXPECT_EQ(systems[0].Space, kSpace);
  EXPECT_LT(systems[1].Space, kSpace);
  EXPECT_EQ(systems[2].Space, kSpace);
  EXPECT_EQ(Shown(systems[1], width).Right, width);
  // Depends on the Shown call just before it, which left the painter at this system's reduced
  // space.
  EXPECT_EQ(View->Painter->Space, systems[1].Space);
  // Laying out pages leaves the view at its own space.
  TRecordingDrawContext measure(Device.Metrics);
  const TPagedScore pages = LayOutPages(*View, *PageSetupFor("a4", false), measure);
  EXPECT_EQ(View->Painter->Space, kSpace);
  EXPECT_EQ(pages.Systems.size(), 3u);
}

TEST_F(PageLayoutTest, SystemsStackOnPagesWithoutOverlapping) {
  for (int s = 0; s < 4; ++s) AddStaff(80, 4, "Voice");
  std::snprintf(Score.Title, sizeof Score.Title, "A Title");
  std::snprintf(Score.Copyright1, sizeof Score.Copyright1, "Copyright");
  Open();
  TRecordingDrawContext measure(Device.Metrics);
  for (const bool landscape : {false, true}) {
    const TPageSetup setup = *PageSetupFor("letter", landscape);
    const TPagedScore pages = LayOutPages(*View, setup, measure);
    ASSERT_GT(pages.PageCount, 1);
    EXPECT_EQ(pages.Systems.back().Page, pages.PageCount - 1);
    for (std::size_t i = 0; i < pages.Systems.size(); ++i) {
      const TPlacedSystem& placed = pages.Systems[i];
      // Ink is measured from the system's own origin, so adding Y gives its place on the page.
      EXPECT_GE(placed.Y + placed.Ink.Top, setup.Margin);
      EXPECT_LE(placed.Y + placed.Ink.Bottom, setup.Height - setup.Margin);
      // The measure boxes a line with its pen's width around it.
      EXPECT_GE(placed.Ink.Left, -kPen);
      EXPECT_LE(placed.Ink.Right, setup.TextWidth() + kPen);
      if (i == 0) continue;
      const TPlacedSystem& before = pages.Systems[i - 1];
      EXPECT_GE(placed.Page, before.Page);
      if (placed.Page == before.Page)
        EXPECT_GE(placed.Y + placed.Ink.Top, before.Y + before.Ink.Bottom) << i;
      else
        EXPECT_LT(before.Y + placed.Ink.Bottom - placed.Ink.Top + before.Ink.Bottom,
                  2 * setup.Height);
    }
    // The title stands above page 1's first system, which starts lower than a later page's.
    const auto firstOn = [&](int page) {
      // Systems are in page order, so the first match is the top one of its page. Pages count from
      // zero here: firstOn(0) is the page that carries the title.
      return *std::find_if(pages.Systems.begin(), pages.Systems.end(),
                           [&](const TPlacedSystem& p) { return p.Page == page; });
    };
    EXPECT_GT(firstOn(0).Y + firstOn(0).Ink.Top, firstOn(1).Y + firstOn(1).Ink.Top);
  }
}

TEST_F(PageLayoutTest, TheWrappedViewFollowsThePlayingSystemAndZooms) {
  AddStaff(60, 4);
  // This test does not call Open, as TPageScoreView is built straight on the score, so the space
  // is set by hand.
  Score.ViewStaffSpace = kSpace;
  TPageScoreView view(Score, Colors);
  view.Resize(600, 300);
  // Kept as a number because zooming lays the systems out again, and the count is compared at the
  // end.
  const std::size_t systems = view.Systems.Systems.size();
  ASSERT_GT(systems, 3u);
  EXPECT_GT(view.ContentHeight(), 300);
  for (const TPlacedSystem& placed : view.Systems.Systems)
    EXPECT_LE(placed.Ink.Right, view.Systems.Setup.TextWidth() + kPen);
  EXPECT_EQ(view.ScrollTop(), 0);

  // Play reaches the last system: the view scrolls down to it and draws its item highlighted.
  TScoreMidiPlayer player;
  player.Attach(&Score);
  const TSystemSpan& last = view.Systems.Systems.back().Span;
  // One tick past the start lies inside the last system; the start itself is also the end of the
  // system before.
  ASSERT_TRUE(player.Seek(last.StartTicks + 1));
  EXPECT_TRUE(view.Follow(player));
  EXPECT_EQ(view.SystemAt(last.StartTicks + 1), static_cast<int>(systems) - 1);
  EXPECT_EQ(view.ScrollTop(), view.ScrollRange());
  EXPECT_FALSE(view.Follow(player));  // nothing moved on
  TRecordingDrawContext draw(Device.Metrics);
  // The same band is painted twice, with and without the highlight, so the colour can only come
  // from the playing item. The recorded operations are cleared in between, or the first pass would
  // still be found.
  view.Paint(draw, 0, 300);
  bool highlighted = false;
  for (const auto& op : draw.Ops) highlighted |= op.TextColor == Colors.Colors[kColorPlayHighlight];
  EXPECT_TRUE(highlighted);
  view.ForgetHighlight();
  draw.Clear();
  view.Paint(draw, 0, 300);
  for (const auto& op : draw.Ops) EXPECT_NE(op.TextColor, Colors.Colors[kColorPlayHighlight]);

  // Zooming in gives fewer bars a system, and the score keeps the zoom.
  view.SetZoom(kSpace + 4);
  EXPECT_EQ(view.Zoom(), kSpace + 4);
  EXPECT_EQ(Score.ViewStaffSpace, kSpace + 4);
  EXPECT_GT(view.Systems.Systems.size(), systems);
  EXPECT_LE(view.ScrollTop(), view.ScrollRange());
}

TEST_F(PageLayoutTest, ASystemTallerThanThePageIsDrawnSmallerToFit) {
  for (int s = 0; s < 24; ++s) AddStaff(6, 4, "Voice");
  std::snprintf(Score.Title, sizeof Score.Title, "A Title");
  Open();
  // Guards the premise: 1123 is the A4 portrait height, so at the normal space this system cannot
  // fit on a page.
  ASSERT_GT(View->DrawInfo->TotalHeight, 1123);
  TRecordingDrawContext measure(Device.Metrics);
  const TPageSetup setup = *PageSetupFor("a4", false);
  const TPagedScore pages = LayOutPages(*View, setup, measure);
  for (const TPlacedSystem& placed : pages.Systems) {
    // Every system must shrink, since all of them carry the same 24 staffs.
    EXPECT_LT(placed.Span.Space, kSpace);
    EXPECT_LE(placed.Y + placed.Ink.Bottom, setup.Height - setup.Margin);
    EXPECT_GE(placed.Y + placed.Ink.Top, setup.Margin);
  }
  EXPECT_EQ(View->Painter->Space, kSpace);
}

// The sizes agree with 96 units to the inch: A4's 210 mm gives 210 / 25.4 * 96 = 793.7, rounded to
// 794, and letter's 11 inches give 1056. Landscape swaps width and height.
TEST(PageSetup, KnowsA4AndLetterInEitherOrientation) {
  const TPageSetup a4 = *PageSetupFor("A4", false);
  EXPECT_EQ(a4.Width, 794);
  EXPECT_EQ(a4.Height, 1123);
  const TPageSetup letter = *PageSetupFor("letter", true);
  EXPECT_EQ(letter.Width, 1056);
  EXPECT_EQ(letter.Height, 816);
  EXPECT_GT(letter.Margin, 0);
  // An unknown or empty name yields an empty result, not a default page, so a caller must test it
  // before dereferencing unless the name is known.
  EXPECT_FALSE(PageSetupFor("a5", false));
  EXPECT_FALSE(PageSetupFor("", false));
}

}  // namespace
}  // namespace ql
