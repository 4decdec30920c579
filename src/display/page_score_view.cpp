/*
 * Shows a score as systems wrapped to the window's width and stacked on one scrolling page, with
 * the items being played redrawn in a highlight colour. A change of group, zoom or size goes
 * through Relayout, which rebuilds Systems; painting, scrolling and following playback then work
 * from that stack. Top is the scroll offset within the stack, so painting subtracts it from a
 * system's Y. PlayingSystem holds indices into Systems and has to be worked out again after a
 * rebuild.
 */
#include "display/page_score_view.h"

#include <algorithm>
#include <memory>

#include "display/music_fonts.h"
#include "display/system_breaks.h"
#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

namespace {

// The room left of and right of the systems, in staff spaces.
constexpr int kSideSpaces = 2;

}  // namespace

TPageScoreView::TPageScoreView(TMusicScore& score, const TStaffColorHandles& colors)
    : State(score, colors, 0, 0) {
  State.StaffLabels = true;
  ForgetHighlight();
  ShowGroup(State.FirstStaffGroup());
}

void TPageScoreView::SetScore(TMusicScore& score) {
  State.Initialize(score);
  ShowGroup(State.FirstStaffGroup());
}

// A name that fills no group falls back to the first staff group. The highlight is dropped because
// its entries are indexed by shown staff, and those staffs change here.
void TPageScoreView::ShowGroup(std::string_view name) {
  if (!State.FillGroup(name)) State.FillGroup(State.FirstStaffGroup());
  Top = 0;
  ForgetHighlight();
  Relayout();
}

void TPageScoreView::SetZoom(int space) {
  space = std::clamp(space, TMusicFonts::kMinSpace, TMusicFonts::kMaxSpace);
  if (space == State.Painter->Space) return;
  State.Score->ViewStaffSpace = space;
  UseOwnSpace(State);
  Relayout();
  // The stack's height has changed, so the old offset is clamped to the new range.
  ScrollTo(Top);
}

int TPageScoreView::Zoom() const {
  return State.Painter->Space;
}

void TPageScoreView::Resize(int width, int height) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Relayout();
  ScrollTo(Top);
}

void TPageScoreView::Relayout() {
  Systems = {};
  PlayingSystem.fill(-1);
  const int margin = kSideSpaces * State.Painter->Space;
  // With no staffs or no width left between the margins, Systems stays empty and SystemAt gives
  // -1.
  if (State.ShownStaffCount() == 0 || Width <= 2 * margin) return;
  const std::unique_ptr<TDrawContext> measure = DrawDevice().CreateMeasureContext();
  Systems = LayOutWrapped(State, Width, margin, *measure, Trim);
  // The items being played stand in other systems now.
  for (int v = 0; v < State.ShownStaffCount(); ++v) {
    const auto at = static_cast<std::size_t>(v);
    const TStaffDrawInfo& staff = State.DrawInfo->Shown(v);
    const int item = Playing[at].first;
    PlayingSystem[at] = item >= 0 && staff.Staff && item <= staff.Staff->LastIndex()
                            ? SystemAt(staff.Staff->DurationBetween(item, 0, 0))
                            : -1;
  }
}

int TPageScoreView::ScrollRange() const {
  // A stack 900 high in a window 600 high scrolls by up to 300; a shorter stack does not scroll.
  return std::max(0, Systems.Height - Height);
}

void TPageScoreView::ScrollTo(int top) {
  Top = std::clamp(top, 0, ScrollRange());
}

int TPageScoreView::SystemAt(int ticks) const {
  const auto& systems = Systems.Systems;
  // The end is exclusive: with systems ending at 100 and 200, tick 99 is in the first and tick 100
  // in the second.
  for (std::size_t i = 0; i < systems.size(); ++i)
    if (ticks < systems[i].Span.EndTicks || systems[i].Span.LastOfPiece) return static_cast<int>(i);
  return systems.empty() ? -1 : static_cast<int>(systems.size()) - 1;
}

void TPageScoreView::Paint(TDrawContext& draw, int top, int bottom) {
  const auto& systems = Systems.Systems;
  for (std::size_t i = 0; i < systems.size(); ++i) {
    const TPlacedSystem& placed = systems[i];
    const int y = placed.Y - Top;
    if (y + placed.Ink.Bottom < top || y + placed.Ink.Top > bottom) continue;
    // This must come before the highlight, which relies on the view being laid out as this system.
    // It leaves XOffset without the page margin, so RedrawItem is given the margin separately.
    PaintPlacedSystem(State, Systems, placed, -Top, draw);
    // The items being played in this system, in the highlight's colour over it, while the
    // system is laid out.
    State.Painter->BeginDrawing(draw);
    for (int v = 0; v < State.ShownStaffCount(); ++v) {
      const auto at = static_cast<std::size_t>(v);
      if (PlayingSystem[at] != static_cast<int>(i)) continue;
      State.DrawInfo->Shown(v).RedrawItem(Playing[at].first, Playing[at].second, State.XOffset, y,
                                          kPlayingColor, Systems.Setup.Margin);
    }
    State.Painter->EndDrawing();
  }
  // A system may have been drawn at a smaller staff space, while Zoom and SetZoom read the
  // painter's space as the view's own.
  UseOwnSpace(State);
}

bool TPageScoreView::Follow(const TScoreMidiPlayer& performer) {
  if (performer.Score() != State.Score) return false;
  bool changed = false;
  for (int v = 0; v < State.ShownStaffCount(); ++v) {
    const auto at = static_cast<std::size_t>(v);
    const TStaffDrawInfo& staff = State.DrawInfo->Shown(v);
    const TPlayPosition now = performer.CurrentPosition(staff.ScoreIndex);
    if (now == Playing[at]) continue;
    changed = true;
    Playing[at] = now;
    const bool onStaff = now.first >= 0 && staff.Staff && now.first <= staff.Staff->LastIndex();
    PlayingSystem[at] = onStaff ? SystemAt(staff.Staff->DurationBetween(now.first, 0, 0)) : -1;
  }
  // Scrolling follows the first shown staff; the others just report their change.
  if (!changed || State.ShownStaffCount() == 0 || PlayingSystem[0] < 0) return changed;
  const TPlacedSystem& placed = Systems.Systems[static_cast<std::size_t>(PlayingSystem[0])];
  const int systemTop = placed.Y + placed.Ink.Top;
  const int systemBottom = placed.Y + placed.Ink.Bottom;
  if (systemTop < Top || systemBottom > Top + Height) ScrollTo(systemTop - Systems.Setup.Margin);
  return true;
}

void TPageScoreView::ForgetHighlight() {
  Playing.fill({-1, 0});
  PlayingSystem.fill(-1);
}

}  // namespace ql
