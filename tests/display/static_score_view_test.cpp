/*
 * Drives a static score view without a real window and checks how it scrolls, zooms, picks staffs
 * and follows a performer. A fixture owns the score, the colours, a recording host and the view.
 * Each test fills the score with built staffs, opens the view, then sends keys, scroll actions or
 * play positions. Results are read from the view's own fields, from the counters and boxes the
 * host keeps, and from the drawing operations recorded by a paint context. Staffs have to be in
 * place before the view is opened, because opening audits the score and creates the view from it.
 */
#include "display/static_score_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/music_fonts.h"
#include "display/staff_colors.h"
#include "notation/audit.h"
#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/lyrics.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "recording_draw_context.h"
#include "simulated_play.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::TRecordingDrawContext;
using test::TRecordingDrawDevice;
using test::TStaffBuilder;

constexpr int kQuarter = 192;
// Four quarters of 192 ticks make a bar of 768.
constexpr int kBar = 4 * kQuarter;

// What the view asks of its window, recorded.
struct TRecordingHost : TScoreViewHost {
  explicit TRecordingHost(const test::TRecordingMetrics& metrics) : Direct(metrics) {}
  void InvalidateAll(bool now) override {
    ++Invalidations;
    // A bool adds 1 when true, so this counts just the invalidations that asked to be carried out
    // at once.
    Immediate += now;
  }
  // Sums the signed steps, so a test can compare the total with the view's final vertical offset.
  void ScrollContents(int dy) override { Scrolled += dy; }
  TDrawContext* BeginDirectDraw() override {
    // Clearing here leaves the operations of the latest direct draw alone in Direct. They stay
    // readable after EndDirectDraw, until the next draw begins.
    Direct.Clear();
    return &Direct;
  }
  void RestoreLine(const std::vector<TRect>& boxes) override { Restored = boxes; }
  void EndDirectDraw(const std::vector<TRect>& changed) override {
    Changed = changed;
    ++DirectDraws;
  }
  int Invalidations = 0;
  int Immediate = 0;
  int Scrolled = 0;
  int DirectDraws = 0;
  // Changed and Restored are overwritten on each call, unlike the counters above, which run on for
  // the whole test, even across a second Open.
  std::vector<TRect> Changed;
  std::vector<TRect> Restored;
  TRecordingDrawContext Direct;
};

// A staff of bars of four quarter notes.
void AddBars(TStaffBuilder& b, int bars) {
  // The four notes of a bar climb through positions -2 to 1. Bar lines go only between bars: 3
  // bars give 12 notes and 2 bar lines. The last bar stays open, so a caller that appends more
  // music has to add the bar line itself, of whatever kind it needs.
  for (int bar = 0; bar < bars; ++bar) {
    for (int n = 0; n < 4; ++n) b.Note(n - 2);
    if (bar + 1 < bars) b.Bar();
  }
}

// Member order matters here. Host is built from Device.Metrics, so Device comes first. View refers
// to Score, Colors and Host, so it is declared last and destroyed before them.
class StaticScoreViewTest : public ::testing::Test {
 protected:
  StaticScoreViewTest() {
    // The played colour told apart from the default ink.
    Colors.Colors[kColorInactiveStaff] = Rgb(1, 2, 3);
    Colors.Pens[kColorInactiveStaff].Color = Rgb(1, 2, 3);
  }
  // Moves the staff out of the builder, so each staff needs a builder of its own. The names are
  // cut to the size of their fields and stay terminated. The returned reference holds until the
  // staff is removed from the score.
  TMusicStaff& AddStaff(TStaffBuilder& b, const std::string& name = "Staff",
                        const char* group = "Standard") {
    Score.AddStaff(std::move(b.Staff));
    TMusicStaff& staff = *Score.Staffs.back();
    std::snprintf(staff.StaffName, sizeof staff.StaffName, "%s", name.c_str());
    std::snprintf(staff.GroupName, sizeof staff.GroupName, "%s", group);
    return staff;
  }
  void AddBarStaffs(int staffs, int bars) {
    for (int s = 0; s < staffs; ++s) {
      TStaffBuilder b;
      AddBars(b, bars);
      AddStaff(b, "Staff " + std::to_string(s + 1));
    }
  }
  // Audits the score, then replaces any earlier view. A reference from a previous Open dangles
  // afterwards, so a test that reopens has to take the new one.
  TStaticScoreView& Open(int width = 400, int height = 300) {
    AuditScore(Score, true);
    View = std::make_unique<TStaticScoreView>(Score, Colors, width, height, &Host);
    View->Create();
    return *View;
  }
  int LeftTicks() const { return View->LeftCursor.ElapsedTicks; }
  // Device x of an item of a shown staff.
  int DeviceX(int shown, int item) const {
    // Takes the index of a shown staff, which differs from its index in the score once a group
    // hides staffs. XOffset turns the item's place on the line into a place in the window.
    return View->XOffset + View->DrawInfo->Shown(shown).ItemX(item);
  }

  TRecordingDrawDevice Device;
  TStaffColorHandles Colors;
  TMusicScore Score;
  TRecordingHost Host{Device.Metrics};
  std::unique_ptr<TStaticScoreView> View;
};

// Covers the limits of the zoom, 2 and 50, and the return to the start that a real change of zoom
// brings.
TEST_F(StaticScoreViewTest, ZoomStepsClampAndReturnToTheStartAndTop) {
  AddBarStaffs(12, 8);
  TStaticScoreView& view = Open();
  EXPECT_EQ(view.Painter->Space, 8);
  // From 8, steps of -2 give 6, 4 and 2. The fourth step would reach 0 and is held at 2.
  for (const int expected : {6, 4, 2, 2}) {
    view.ZoomBy(-2);
    EXPECT_EQ(view.Painter->Space, expected);
    EXPECT_EQ(Score.ViewStaffSpace, expected);
    // With the labels off the margin is three spaces, so it shrinks along with the zoom: 18, 12, 6
    // and 6 pixels.
    EXPECT_EQ(view.Margin, 3 * expected);
  }
  view.SetZoom(50);
  const int invalidations = Host.Invalidations;
  view.ZoomBy(2);  // already at the largest: nothing at all happens
  EXPECT_EQ(view.Painter->Space, 50);
  EXPECT_EQ(Host.Invalidations, invalidations);

  view.SetZoom(8);
  view.KeyDown(TViewKey::Right, false, 2);
  view.KeyDown(TViewKey::Down, false, 3);
  // Both offsets must have left their start, or the checks after the zoom would pass without
  // proving a reset.
  ASSERT_GT(LeftTicks(), 0);
  ASSERT_LT(view.YOffset, 0);
  view.ZoomBy(2);
  EXPECT_EQ(view.LeftCursor.Index, 0);
  EXPECT_EQ(view.YOffset, 0);
}

TEST_F(StaticScoreViewTest, StoredZoomIsDrawnEvenAndClamped) {
  AddBarStaffs(1, 2);
  // An odd 7 is drawn as 8, and values out of range are drawn at the nearer limit. Opening leaves
  // the stored number as it was, whereas ZoomBy writes the new one to the score.
  for (const auto& [stored, drawn] : {std::pair{7, 8}, {1, 2}, {-100000, 2}, {1000000, 50}}) {
    Score.ViewStaffSpace = stored;
    TStaticScoreView& view = Open();
    EXPECT_EQ(view.Painter->Space, drawn) << stored;
    EXPECT_EQ(Score.ViewStaffSpace, stored);
  }
}

TEST_F(StaticScoreViewTest, RightMovesByBarAndCtrlRightByNote) {
  TStaffBuilder b;
  AddBars(b, 4);
  // A chord is one item: one step.
  AddStaff(b);
  // A narrow window leaves enough of the four bars outside it for three steps to the right.
  TStaticScoreView& view = Open(200);
  std::vector<int> bars, notes;
  for (int i = 0; i < 3; ++i) {
    view.KeyDown(TViewKey::Right, false);
    bars.push_back(LeftTicks());
  }
  EXPECT_EQ(bars, (std::vector<int>{kBar, 2 * kBar, 3 * kBar}));
  view.KeyDown(TViewKey::Home, false);
  EXPECT_EQ(LeftTicks(), 0);
  // From the opening bar line the first note stands at the same time: it is passed.
  for (int i = 0; i < 5; ++i) {
    view.KeyDown(TViewKey::Right, true);
    notes.push_back(LeftTicks());
  }
  // In ticks these are 192, 384, 576, 768 and 960. The fourth step stops at the start of the
  // second bar, and the fifth passes that bar's first note, which stands at the same time.
  EXPECT_EQ(notes, (std::vector<int>{kQuarter, 2 * kQuarter, 3 * kQuarter, kBar, 5 * kQuarter}));
  view.KeyDown(TViewKey::Left, false);
  // From 960, inside the second bar, a plain Left goes back to that bar's start at 768. Left with
  // Ctrl then steps one note further, to 576.
  EXPECT_EQ(LeftTicks(), kBar);
  view.KeyDown(TViewKey::Left, true);
  EXPECT_EQ(LeftTicks(), 3 * kQuarter);
  // The left edge item stands at the margin.
  EXPECT_EQ(DeviceX(0, view.LeftCursor.Index), view.Margin);
  view.KeyDown(TViewKey::End, false);
  EXPECT_EQ(view.HorizontalPosition(), view.HorizontalMaximum());
  // A key the view does not know is reported as unhandled.
  EXPECT_FALSE(view.KeyDown(static_cast<TViewKey>(99), false));
}

TEST_F(StaticScoreViewTest, VerticalKeysScrollBarsAndResizeAtTheBottom) {
  AddBarStaffs(10, 2);
  TStaticScoreView& view = Open(400, 300);
  const int s = view.Painter->Space;
  const int range = view.DrawInfo->TotalHeight - 300;
  // The steps below go down as far as 206 pixels, so the range must be larger or they would be cut
  // short at the bottom.
  ASSERT_GT(range, 300);
  view.KeyDown(TViewKey::Down, false);
  EXPECT_EQ(view.YOffset, -s);
  view.KeyDown(TViewKey::Down, true);
  // Ctrl makes the step six spaces instead of one: with a space of 8, the offset goes from -8 to
  // -56.
  EXPECT_EQ(view.YOffset, -7 * s);
  view.KeyDown(TViewKey::PageDown, false);
  // A page is half the window height, here 150 of 300 pixels.
  EXPECT_EQ(view.YOffset, -7 * s - 150);
  view.VerticalScroll(TScrollAction::LineBack);
  EXPECT_EQ(view.YOffset, -6 * s - 150);
  view.VerticalScroll(TScrollAction::Thumb, 20);
  EXPECT_EQ(view.YOffset, -20);
  // The host's sum of steps is -8 - 48 - 150 + 8 + 178 = -20, the same as the offset.
  EXPECT_EQ(Host.Scrolled, -20);  // contents moved, never relaid out
  view.KeyDown(TViewKey::Up, true, 10);
  EXPECT_EQ(view.YOffset, 0);
  view.KeyDown(TViewKey::End, true);
  EXPECT_EQ(view.YOffset, -range);
  EXPECT_EQ(view.VerticalPosition(), view.VerticalMaximum());
  view.KeyDown(TViewKey::PageDown, false);
  EXPECT_EQ(view.YOffset, -range);

  // Taller while at the bottom: the bottom staff stays at the bottom edge.
  view.Resize(400, 360);
  EXPECT_EQ(view.DrawInfo->TotalHeight + view.YOffset, 360);
  // Taller than the whole stack: back at the top, not beyond.
  view.Resize(400, 100000);
  EXPECT_EQ(view.YOffset, 0);
  view.KeyDown(TViewKey::Home, true);
  EXPECT_EQ(view.YOffset, 0);
}

TEST_F(StaticScoreViewTest, GroupsFallBackAndOddScoresStayEmptyOrBounded) {
  TStaffBuilder a, b;
  AddBars(a, 2);
  AddBars(b, 2);
  AddStaff(a, "Upper", "Choir");
  AddStaff(b, "Lower", "Organ");
  TStaticScoreView& view = Open();
  EXPECT_EQ(view.GroupName, "Choir");
  view.ShowGroup("Organ");
  ASSERT_EQ(view.ShownStaffCount(), 1);
  // The only shown staff has shown index 0 but score index 1, as the hidden Choir staff still
  // counts in the score.
  EXPECT_EQ(view.DrawInfo->Shown(0).ScoreIndex, 1);
  // A name no staff carries falls back to the group of the first staff.
  view.ShowGroup("Nothing");
  EXPECT_EQ(view.GroupName, "Choir");
  EXPECT_EQ(view.DrawInfo->Shown(0).ScoreIndex, 0);
  view.ShowGroup("A group name far longer than ten characters");
  EXPECT_EQ(view.GroupName, "Choir");

  // No staffs at all: an empty view that answers everything.
  TMusicScore empty;
  // Emptied explicitly, so the case does not depend on what a new score contains.
  empty.Staffs.clear();
  view.SetScore(empty);
  EXPECT_EQ(view.ShownStaffCount(), 0);
  for (const TViewKey key : {TViewKey::Right, TViewKey::End, TViewKey::Down, TViewKey::Left})
    view.KeyDown(key, true, 3);
  view.ZoomBy(2);
  view.Resize(10, 10);
  TRecordingDrawContext paint(Device.Metrics);
  view.Paint(paint, TClip{0, 10});
  EXPECT_TRUE(paint.Ops.empty());
  TScoreMidiPlayer player;
  player.Attach(&empty);
  view.RefreshHighlight(player);
}

TEST_F(StaticScoreViewTest, SeventyStaffsShowAtMostSixtyFour) {
  for (int s = 0; s < 70; ++s) {
    TStaffBuilder b;
    AddBars(b, 1);
    AddStaff(b);
    Score.Staffs.back()->BoundaryTop = -2;
    Score.Staffs.back()->BoundaryBottom = 2;
  }
  TStaticScoreView& view = Open();
  EXPECT_EQ(view.ShownStaffCount(), TScoreDrawInfo::kMaxShownStaffs);
  test::TSimulatedPlay play(Score);
  // Tick 576 is the start of the bar's fourth note, so the performer is still playing on each
  // staff.
  play.PlayTo(3 * kQuarter, view);
  // The last shown index is 63. The staffs share one group and keep their order, so the same index
  // serves the performer, which counts by score staff.
  EXPECT_EQ(view.HighlightOf(63).Playing, play.Player.CurrentPosition(63));
}

TEST_F(StaticScoreViewTest, StaffNamesWidenTheMarginAndMoveIntoTheHeaderOnceScrolled) {
  AddBarStaffs(2, 6);
  std::snprintf(Score.Staffs[0]->StaffName, sizeof Score.Staffs[0]->StaffName,
                "A much longer name");
  // The score's own flag is not enough: the margin stays plain until SetStaffLabels turns the
  // labels on, and the names vanish again when it turns them off.
  Score.ShowStaffNames = 1;
  TStaticScoreView& view = Open();
  const int plain = view.Margin;
  view.SetStaffLabels(true);
  EXPECT_EQ(view.Margin, view.DrawInfo->NameMargin());
  EXPECT_GT(view.Margin, plain);
  // Paints the full width into a fresh context and returns the left edge of each name found. The
  // long name is matched by its beginning alone.
  const auto nameXs = [&] {
    TRecordingDrawContext paint(Device.Metrics);
    view.Paint(paint, TClip{0, view.ViewWidth});
    std::vector<int> xs;
    for (const auto& op : paint.Texts())
      if (op.Text.starts_with("A much") || op.Text == "Staff 2") xs.push_back(op.X1);
    return xs;
  };
  const std::vector<int> atStart = nameXs();
  ASSERT_EQ(atStart.size(), 2u);
  for (const int x : atStart) EXPECT_GE(x, 0);
  view.KeyDown(TViewKey::Right, false, 2);
  const std::vector<int> scrolled = nameXs();
  EXPECT_EQ(scrolled.size(), 2u);
  for (const int x : scrolled) {
    EXPECT_GE(x, 0);
    // Once scrolled, the names belong to the header that stays at the left edge, so they must
    // start before its staves.
    EXPECT_LT(x, view.DrawInfo->CourtesyStavesX);
  }
  view.SetStaffLabels(false);
  EXPECT_EQ(view.Margin, plain);
  EXPECT_TRUE(nameXs().empty());
}

// Every step away from the line's start, the first bar's included, the courtesy header
// holds the left edge and names the grand staff once, whole, left of its staves.
TEST_F(StaticScoreViewTest, EveryScrolledStepLabelsTheGrandStaffOnceInTheHeader) {
  for (int s = 0; s < 2; ++s) {
    TStaffBuilder b;
    b.Make<TClefData>(s == 0 ? kClefTreble : kClefBass);
    AddBars(b, 6);
    AddStaff(b, s == 0 ? "Piano" : "Piano-2");
  }
  Score.Staffs[0]->StaffStyle = kStaffUpperGrand;
  Score.Staffs[1]->StaffStyle = kStaffLowerGrand;
  Score.ShowStaffNames = 1;
  TStaticScoreView& view = Open();
  view.SetStaffLabels(true);
  const auto labelXs = [&] {
    TRecordingDrawContext paint(Device.Metrics);
    view.Paint(paint, TClip{0, view.ViewWidth});
    std::vector<int> xs;
    for (const auto& op : paint.Texts())
      if (op.Text.starts_with("Piano")) xs.push_back(op.X1);
    return xs;
  };
  EXPECT_EQ(labelXs().size(), 2u);  // the margin names both staffs at the start
  // Twelve steps are more than six bars can take, so the last ones push against the end of the
  // line, where the header must hold as well.
  for (int steps = 1; steps <= 12; ++steps) {
    view.KeyDown(TViewKey::Right, false, 1);
    SCOPED_TRACE("after " + std::to_string(steps) + " steps");
    ASSERT_GT(view.LeftCursor.Index, 0);
    ASSERT_GT(view.DrawInfo->CourtesyWidth, 0);
    const std::vector<int> xs = labelXs();
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_GE(xs[0], 0);
    // "Piano" has five letters of 8 pixels, so its right edge is 40 pixels past its start and must
    // still lie before the staves.
    EXPECT_LT(xs[0] + 5 * 8, view.DrawInfo->CourtesyStavesX);  // Staff Bold: 8 pixels a letter
  }
}

// Plays a staff and checks at every step that the view highlights what the performer
// plays, on every staff, within the view.
void ExpectFollows(StaticScoreViewTest& test, TStaticScoreView& view, test::TSimulatedPlay& play,
                   int until) {
  int jumps = 0;
  int lastLeft = view.LeftCursor.ElapsedTicks;
  // Steps of 48 ticks, a quarter of a quarter note, keep the view close behind the performer.
  for (int t = 0; t <= until; t += 48) {
    play.AdvanceTo(t, view);
    for (int v = 0; v < view.ShownStaffCount(); ++v) {
      const TPlayPosition performed =
          play.Player.CurrentPosition(view.DrawInfo->Shown(v).ScoreIndex);
      ASSERT_EQ(view.HighlightOf(v).Playing, performed) << "at " << t << " on staff " << v;
      // A negative index means that this staff is not playing, so there is no item to look for in
      // the window.
      if (performed.first < 0) continue;
      const long long x =
          static_cast<long long>(view.XOffset) + view.DrawInfo->Shown(v).ItemX(performed.first);
      EXPECT_GT(x, 0) << "at " << t;
      EXPECT_LT(x, view.ViewWidth) << "at " << t;
    }
    // The left edge moving to an earlier time is the sign that the view followed a repeat or a
    // jump back.
    if (view.LeftCursor.ElapsedTicks < lastLeft) ++jumps;
    lastLeft = view.LeftCursor.ElapsedTicks;
  }
  (void)test;
  EXPECT_GT(jumps, 0) << "the view never went back";
}

TEST_F(StaticScoreViewTest, HighlightFollowsRepeatsEndingsAndJumps) {
  struct Case {
    const char* Name;
    void (*Build)(TStaffBuilder&);
  };
  const Case cases[] = {
      {"repeat with first and second endings",
       [](TStaffBuilder& b) {
         // Three common bars, then two bars for each ending: 3 + 2 + 3 + 2 makes ten bars of play.
         b.Bar(kBarMasterRepeatOpen);
         AddBars(b, 3);
         b.Make<TSpecialEnding>(0x01);
         AddBars(b, 2);
         b.Bar(kBarMasterRepeatClose);
         b.Make<TSpecialEnding>(0x02);
         AddBars(b, 2);
       }},
      {"D.C.",
       [](TStaffBuilder& b) {
         AddBars(b, 5);
         b.Bar(kBarDouble);
         b.Make<TFlowDirection>(kFlowDaCapo);
       }},
      {"D.S. al Coda",
       [](TStaffBuilder& b) {
         // One bar leads to the segno and three more to the coda sign. After two further bars,
         // play returns to the segno, repeats the three and leaps to the coda's two: 1 + 3 + 2 + 3
         // + 2 makes eleven bars.
         AddBars(b, 1);
         b.Bar();
         b.Make<TFlowDirection>(kFlowSegno);
         AddBars(b, 3);
         b.Make<TFlowDirection>(kFlowToCoda);
         b.Bar();
         AddBars(b, 2);
         b.Bar();
         b.Make<TFlowDirection>(kFlowDalSegnoAlCoda);
         b.Make<TFlowDirection>(kFlowCoda);
         AddBars(b, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The previous case's view still exists here and is not used again before Open replaces it.
    Score.Staffs.clear();
    for (int s = 0; s < 2; ++s) {
      TStaffBuilder b;
      c.Build(b);
      AddStaff(b);
    }
    // Too narrow for the whole line, so the view has to scroll forward and later come back.
    TStaticScoreView& view = Open(300);
    test::TSimulatedPlay play(Score);
    // Forty bars outlast the longest case, so the performer has stopped by the end and the check
    // below sees -1.
    ExpectFollows(*this, view, play, 40 * kBar);
    EXPECT_EQ(view.HighlightOf(0).Playing.first, -1);  // played to the end
  }
}

// One staff changes on each beat while the other holds a whole note, which shows whether a change
// on one staff redraws the other.
TEST_F(StaticScoreViewTest, HighlightRedrawsOnlyWhatChangedAndJumpsAtTheEdge) {
  TStaffBuilder quarters, wholes;
  AddBars(quarters, 12);
  for (int bar = 0; bar < 12; ++bar) {
    wholes.Note(0, kDurationWhole);
    if (bar + 1 < 12) wholes.Bar();
  }
  AddStaff(quarters);
  AddStaff(wholes);
  TStaticScoreView& view = Open(300);
  test::TSimulatedPlay play(Score);
  play.AdvanceTo(0, view);
  EXPECT_EQ(Host.Changed.size(), 2u);  // both staffs begin

  // One quarter on: only the upper staff changes; its last note goes to the played colour.
  // The boxes of the old highlight and of both new ones go back to the line and are drawn
  // again; all of them lie on the upper staff.
  play.AdvanceTo(kQuarter, view);
  // One box for the highlight that was there before, one for the note now in the played colour and
  // one for the note now playing.
  ASSERT_EQ(Host.Changed.size(), 3u);
  EXPECT_EQ(Host.Restored, Host.Changed);
  const int upperY = view.DrawInfo->Shown(0).StaffY;
  const int lowerY = view.DrawInfo->Shown(1).StaffY;
  for (const TRect& box : Host.Changed) {
    EXPECT_LT(box.Top, upperY);
    EXPECT_LT(box.Bottom, lowerY);
  }
  bool played = false, playing = false;
  for (const auto& op : Host.Direct.Ops) {
    played |= op.TextColor == Colors.Colors[kColorInactiveStaff];
    playing |= op.TextColor == Colors.Colors[kColorPlayHighlight];
    // A text operation has a single point, so its Y1 is used; other kinds are judged by their
    // lower end. The middle between the two staffs is the limit for both.
    EXPECT_LT(op.Kind == test::TDrawOp::TextOut ? op.Y1 : op.Y2, (upperY + lowerY) / 2);
  }
  EXPECT_TRUE(played);
  EXPECT_TRUE(playing);
  // Item 0 stands before the first note, so the first two notes are items 1 and 2.
  EXPECT_EQ(view.HighlightOf(0).Played.first, 1);
  EXPECT_EQ(view.HighlightOf(0).Playing.first, 2);

  // Nothing moved: nothing is drawn.
  const int draws = Host.DirectDraws;
  view.RefreshHighlight(play.Player);
  EXPECT_EQ(Host.DirectDraws, draws);

  // When the played colour is the ink the line has, the played note is left as the line
  // drew it rather than drawn a second time.
  Colors.Colors[kColorInactiveStaff] = Colors.Colors[kColorPrinterDefault];
  play.AdvanceTo(2 * kQuarter, view);
  EXPECT_EQ(view.HighlightOf(0).Played.first, 2);
  EXPECT_EQ(view.HighlightOf(0).PlayedBox, TRect{});
  EXPECT_NE(view.HighlightOf(0).PlayingBox, TRect{});
  Colors.Colors[kColorInactiveStaff] = Rgb(1, 2, 3);

  // Play on until the next bar line passes the right edge: the bar of the playing note
  // comes to the margin, drawn whole, highlights included.
  int t = kQuarter;
  while (view.LeftCursor.ElapsedTicks == 0 && t < 12 * kBar) play.AdvanceTo(t += 48, view);
  // The loop also ends after twelve bars, so this confirms that it stopped because the view moved.
  ASSERT_GT(view.LeftCursor.ElapsedTicks, 0);
  const int note = view.HighlightOf(0).Playing.first;
  TSimpleNtnIdx bar(Score.Staffs[0].get(), note);
  // Searches backwards from the playing note to the bar line that opens its bar, which is the item
  // expected at the margin.
  bar.SeekType(kBarLineItem, -1);
  EXPECT_EQ(DeviceX(0, bar.Index), view.Margin);
  EXPECT_GT(Host.Immediate, 0);
  TRecordingDrawContext paint(Device.Metrics);
  view.Paint(paint, TClip{0, view.ViewWidth});
  bool highlighted = false;
  for (const auto& op : paint.Ops)
    highlighted |= op.TextColor == Colors.Colors[kColorPlayHighlight];
  EXPECT_TRUE(highlighted);
}

// One lyric line of whole words.
std::unique_ptr<TLyricText> LyricLine(const std::vector<std::string>& words) {
  // The image is a zero byte, then a marker, the letters and a zero for each word, and a closing
  // zero. "one" and "two" take 1 + 5 + 5 + 1 = 12 bytes.
  std::vector<uint8_t> image{0};
  for (std::size_t i = 0; i < words.size(); ++i) {
    image.push_back(i == 0 ? kSyllableFirst : kSyllableNewWord);
    image.insert(image.end(), words[i].begin(), words[i].end());
    image.push_back(0);
  }
  image.push_back(0);
  // Taken before the vector is handed over, as its size is not to be relied on after a move.
  const int length = static_cast<int>(image.size());
  return std::make_unique<TLyricText>(std::move(image), length);
}

TEST_F(StaticScoreViewTest, TheSyllableOfEachPassTakesTheHighlight) {
  TStaffBuilder b;
  b.Bar(kBarMasterRepeatOpen);
  b.Note(0, kDurationHalf);
  b.Note(1, kDurationHalf);
  b.Bar(kBarMasterRepeatClose);
  b.Note(2, kDurationWhole);
  b.Staff->Lyrics = std::make_unique<TStaffLyrics>();
  // Play leaves the repeat on its second pass: the last note sings the second line.
  b.Staff->Lyrics->Lines.push_back(LyricLine({"one", "two", "unsung"}));
  b.Staff->Lyrics->Lines.push_back(LyricLine({"three", "four", "end"}));
  AddStaff(b);
  // Wide enough for the whole line, so the view need not scroll and the highlights arrive as
  // direct draws, which is where the loop below looks for them.
  TStaticScoreView& view = Open(2000);
  test::TSimulatedPlay play(Score);
  std::vector<std::string> sung;
  // Two passes of two half notes and a final whole note last 4 + 4 + 4 = 12 quarters.
  for (int t = 0; t < 12 * kQuarter; t += 48) {
    const int draws = Host.DirectDraws;
    play.AdvanceTo(t, view);
    // Without a new direct draw, Direct still holds the previous one, and its syllable would be
    // counted again.
    if (Host.DirectDraws == draws) continue;
    // Noteheads take the highlight colour too, so text in the music font is left out and the
    // syllables remain.
    for (const auto& op : Host.Direct.Texts())
      if (op.TextColor == Colors.Colors[kColorPlayHighlight] &&
          op.Font.Face != view.Painter->MusicFont.Face)
        sung.push_back(op.Text);
  }
  EXPECT_EQ(sung, (std::vector<std::string>{"one", "two", "three", "four", "end"}));
}

TEST_F(StaticScoreViewTest, AReplacedScoreIgnoresTheOldPerformer) {
  AddBarStaffs(3, 4);
  TStaticScoreView& view = Open();
  test::TSimulatedPlay play(Score);
  play.PlayTo(kBar, view);
  TMusicScore other;
  view.SetScore(other);
  EXPECT_EQ(view.HighlightOf(0).Playing.first, -1);
  const int draws = Host.DirectDraws;
  // The old performer moves on to a new position, so a view that still listened to it would have
  // something to draw.
  play.Player.Seek(2 * kBar);
  view.RefreshHighlight(play.Player);
  EXPECT_EQ(Host.DirectDraws, draws);
  Score.Staffs.clear();  // the old song is gone
  // With the old staffs destroyed, this step works only if the view keeps nothing that points into
  // the replaced score.
  view.KeyDown(TViewKey::Right, false);
}

TEST_F(StaticScoreViewTest, PositionsBeyondTheLastItemDrawNothing) {
  AddBarStaffs(2, 12);
  TStaticScoreView& view = Open();
  test::TSimulatedPlay play(Score);
  play.PlayTo(10 * kBar, view);
  // The position has to lie well past what is left after the cut: the first six items and the last
  // one, seven in all.
  ASSERT_GT(play.Player.CurrentPosition(0).first, 20);
  // The staffs lose their end while the performer still stands there.
  for (auto& staff : Score.Staffs)
    staff->Items.erase(staff->Items.begin() + 6, staff->Items.end() - 1);
  // The items were changed behind the view's back, so the score is audited again and the group
  // shown anew before the view is used.
  AuditScore(Score, true);
  view.ShowGroup();
  const int left = view.LeftCursor.Index;
  view.RefreshHighlight(play.Player);
  // A position with no item behind it must not pull the left edge along.
  EXPECT_EQ(view.LeftCursor.Index, left);
  EXPECT_TRUE(Host.Direct.Ops.empty());
  TRecordingDrawContext paint(Device.Metrics);
  // Nothing is compared here: painting just has to cope with a performer's position beyond the
  // last item.
  view.Paint(paint, TClip{0, view.ViewWidth});
}

}  // namespace
}  // namespace ql
