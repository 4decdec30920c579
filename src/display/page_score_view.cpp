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
  const int margin = kSideSpaces * State.Painter->Space;
  if (State.ShownStaffCount() == 0 || Width <= 2 * margin) return;
  const std::unique_ptr<TDrawContext> measure = DrawDevice().CreateMeasureContext();
  Systems = LayOutWrapped(State, Width, margin, *measure, Trim);
}

int TPageScoreView::ScrollRange() const {
  return std::max(0, Systems.Height - Height);
}

void TPageScoreView::ScrollTo(int top) {
  Top = std::clamp(top, 0, ScrollRange());
}

int TPageScoreView::SystemAt(int ticks) const {
  const auto& systems = Systems.Systems;
  for (std::size_t i = 0; i < systems.size(); ++i)
    if (ticks < systems[i].Span.EndTicks || systems[i].Span.LastOfPiece) return static_cast<int>(i);
  return systems.empty() ? -1 : static_cast<int>(systems.size()) - 1;
}

void TPageScoreView::Paint(TDrawContext& draw, int top, int bottom) {
  for (const TPlacedSystem& placed : Systems.Systems) {
    const int y = placed.Y - Top;
    if (y + placed.Ink.Bottom < top || y + placed.Ink.Top > bottom) continue;
    PaintPlacedSystem(State, Systems, placed, -Top, draw);
  }
  // Each staff's item is drawn over its system in the highlight's colour.
  for (int v = 0; v < State.ShownStaffCount(); ++v) {
    const auto [item, pass] = Playing[static_cast<std::size_t>(v)];
    if (item < 0) continue;
    const TStaffDrawInfo& staff = State.DrawInfo->Shown(v);
    if (!staff.Staff || item > staff.Staff->LastIndex()) continue;
    const int ticks = staff.Staff->DurationBetween(item, 0, 0);
    const int index = SystemAt(ticks);
    if (index < 0) continue;
    const TPlacedSystem& placed = Systems.Systems[static_cast<std::size_t>(index)];
    ShowPlacedSystem(State, Systems, placed);
    State.Painter->BeginDrawing(draw);
    State.DrawInfo->Shown(v).RedrawItem(item, pass, State.XOffset, placed.Y - Top, kPlayingColor,
                                        Systems.Setup.Margin);
    State.Painter->EndDrawing();
  }
  UseOwnSpace(State);
}

bool TPageScoreView::Follow(const TScoreMidiPlayer& performer) {
  if (performer.Score() != State.Score) return false;
  bool changed = false;
  for (int v = 0; v < State.ShownStaffCount(); ++v) {
    const TPlayPosition now = performer.CurrentPosition(State.DrawInfo->Shown(v).ScoreIndex);
    changed |= now != Playing[static_cast<std::size_t>(v)];
    Playing[static_cast<std::size_t>(v)] = now;
  }
  if (!changed || State.ShownStaffCount() == 0) return changed;
  const TStaffDrawInfo& top = State.DrawInfo->Shown(0);
  const int item = Playing[0].first;
  if (item < 0 || !top.Staff || item > top.Staff->LastIndex()) return true;
  const int index = SystemAt(top.Staff->DurationBetween(item, 0, 0));
  if (index < 0) return true;
  const TPlacedSystem& placed = Systems.Systems[static_cast<std::size_t>(index)];
  const int systemTop = placed.Y + placed.Ink.Top;
  const int systemBottom = placed.Y + placed.Ink.Bottom;
  if (systemTop < Top || systemBottom > Top + Height) ScrollTo(systemTop - Systems.Setup.Margin);
  return true;
}

}  // namespace ql
