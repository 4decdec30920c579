/*
 * Turns keys, scroll-bar actions, zoom steps and playback positions into a left edge, a vertical
 * offset and highlights, and tells the host what to redraw. Horizontal moves end in MoveTo, which
 * lays the line out again, while vertical ones change YOffset and let the host shift what is
 * shown. A new song, group or zoom goes through ShowGroup, which drops the highlights.
 * RefreshHighlight draws straight onto the shown line and keeps positions and boxes in Highlights,
 * from which later paints draw the same marks.
 */
#include "display/static_score_view.h"

#include <algorithm>
#include <cstdlib>

#include "display/music_fonts.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

namespace {

// How far Ctrl+Up and Ctrl+Down scroll, in staff spaces.
constexpr int kFastLines = 6;

}  // namespace

// Without a host the view points at its own NoHost member, so calls through Host need no null
// check.
TStaticScoreView::TStaticScoreView(TMusicScore& score, const TStaffColorHandles& colors,
                                   int screenWidth, int screenHeight, TScoreViewHost* host)
    : TScoreViewState(score, colors, screenWidth, screenHeight), Host(host ? host : &NoHost) {}

void TStaticScoreView::Create() {
  Created = true;
  ShowGroup(FirstStaffGroup());
}

// Initialize comes first, because FirstStaffGroup has to be read from the new song.
void TStaticScoreView::SetScore(TMusicScore& score) {
  Initialize(score);
  ShowGroup(FirstStaffGroup());
}

// The name is copied so that it stays valid whatever FillGroup changes. Highlights are stored by
// view index, so they are cleared before another set of staffs takes over those indexes.
void TStaticScoreView::ShowGroup(std::string_view name) {
  const std::string wanted(name);
  if (!FillGroup(wanted)) FillGroup(FirstStaffGroup());
  ClearHighlights();
  Refresh();
}

// Before Create the flag is only stored; afterwards the group is shown again with a new layout.
void TStaticScoreView::SetStaffLabels(bool on) {
  StaffLabels = on;
  if (Created) ShowGroup();
}

void TStaticScoreView::SetZoom(int space) {
  space = std::clamp(space, TMusicFonts::kMinSpace, TMusicFonts::kMaxSpace);
  if (space == Painter->Space) return;
  Painter->SetStaffSpace(space);
  Score->ViewStaffSpace = space;
  // Taken from the painter after the change rather than from the value asked, since the painter
  // may settle on another one. A Space of 8 gives a margin of 24.
  Margin = 3 * Painter->Space;
  YOffset = 0;
  Reselect();
}

void TStaticScoreView::ShowHorizontalScrollBar(bool shown) {
  HScrollShown = shown;
  Host->ShowHorizontalScrollBar(shown);
  if (shown) Host->TakeFocus();
}

// The layout comes first, because the scroll bars read the view's position and ranges back when
// they are told to update.
void TStaticScoreView::Refresh() {
  Relayout();
  Host->UpdateScrollBars();
  Host->InvalidateAll(false);
}

// Unlike Refresh, this asks the host to draw before returning, so a direct drawing of highlights
// that follows lands on the moved line. When the left edge stays, nothing is laid out or redrawn.
bool TStaticScoreView::MoveTo(int ticks) {
  if (!MoveLeftEdge(ticks)) return false;
  Relayout();
  Host->UpdateScrollBars();
  Host->InvalidateAll(true);
  return true;
}

void TStaticScoreView::ScrollToTicks(int ticks) {
  MoveTo(ticks);
}

// The horizontal range counts items of the first shown staff, not pixels, so a thumb position is
// an item index. An empty staff, whose last index is below 0, gives 0.
int TStaticScoreView::HorizontalMaximum() const {
  return ShownStaffCount() > 0 ? std::max(DrawInfo->Shown(0).Staff->LastIndex(), 0) : 0;
}

// YOffset runs from -VerticalRange() at the bottom to 0 at the top, and a positive delta scrolls
// down. With a range of 60, an offset of -30 and a delta of 50, the wanted -80 becomes -60 and the
// contents move by -30. The wider type keeps the subtraction from overflowing.
void TStaticScoreView::ScrollVertically(int delta) {
  const int old = YOffset;
  const long long wanted = static_cast<long long>(YOffset) - delta;
  YOffset = static_cast<int>(std::clamp<long long>(wanted, -VerticalRange(), 0));
  Host->UpdateScrollBars();
  if (YOffset != old) Host->ScrollContents(YOffset - old);
}

void TStaticScoreView::Paint(TDrawContext& draw, TClip clip) {
  PaintLine(draw, clip);
  PaintHighlights(draw);
}

// Staffs go from last to first, as in RefreshHighlight, so overlapping marks stack the same way in
// both. DrawHighlights also renews the stored boxes.
void TStaticScoreView::PaintHighlights(TDrawContext& draw) {
  TBoundsDrawContext bounds(draw);
  Painter->BeginDrawing(bounds);
  for (int v = ShownStaffCount() - 1; v >= 0; --v) DrawHighlights(v, bounds);
  Painter->EndDrawing();
}

void TStaticScoreView::Resize(int width, int height) {
  // Scrolled down, a taller window shows more above rather than leaving space below.
  if (height > ViewHeight && YOffset < 0) YOffset = std::min(0, YOffset + (height - ViewHeight));
  // The offset had to be adjusted while ViewHeight still held the old height. Growing from 400 to
  // 500 turns an offset of -150 into -50, and one of -60 into 0.
  ViewWidth = std::max(width, 0);
  ViewHeight = std::max(height, 0);
  Refresh();
}

bool TStaticScoreView::KeyDown(TViewKey key, bool ctrl, int repeat) {
  const int s = Painter->Space;
  const int halfPage = ViewHeight / 2;
  // A repeat count of 0 or less still acts once.
  for (int i = 0; i < std::max(repeat, 1); ++i) {
    switch (key) {
      case TViewKey::PageUp:
        ScrollVertically(-halfPage);
        break;
      case TViewKey::PageDown:
        ScrollVertically(halfPage);
        break;
      case TViewKey::End:
        if (ctrl)
          VerticalScroll(TScrollAction::Thumb, VerticalMaximum());
        else
          HorizontalScroll(TScrollAction::Thumb, HorizontalMaximum());
        break;
      case TViewKey::Home:
        if (ctrl)
          VerticalScroll(TScrollAction::Thumb, 0);
        else
          HorizontalScroll(TScrollAction::Thumb, 0);
        break;
      case TViewKey::Left:
        // Ctrl makes the horizontal step smaller, a note instead of a bar, whereas with Up and
        // Down it makes the step larger.
        HorizontalScroll(ctrl ? TScrollAction::LineBack : TScrollAction::PageBack);
        break;
      case TViewKey::Right:
        HorizontalScroll(ctrl ? TScrollAction::LineForward : TScrollAction::PageForward);
        break;
      case TViewKey::Up:
        ScrollVertically(ctrl ? -kFastLines * s : -s);
        break;
      case TViewKey::Down:
        ScrollVertically(ctrl ? kFastLines * s : s);
        break;
      default:
        return false;
    }
  }
  return true;
}

// Moves a copy of the left cursor and passes on its time alone, so a step that ends at the same
// time would leave the view where it is.
void TStaticScoreView::HorizontalScroll(TScrollAction action, int position) {
  if (!LeftCursor.Staff) return;
  TRelNtnIdx moved = LeftCursor;
  const int ticks = moved.ElapsedTicks;
  switch (action) {
    case TScrollAction::LineBack:
    case TScrollAction::LineForward: {
      const int d = action == TScrollAction::LineForward ? 1 : -1;
      moved.SeekDurational(d);
      // The first step can land at the starting time, as from a bar line to the note right after
      // it; a second one gets past it.
      if (moved.ElapsedTicks == ticks) moved.SeekDurational(d);
      break;
    }
    case TScrollAction::PageBack:
    case TScrollAction::PageForward: {
      const int d = action == TScrollAction::PageForward ? 1 : -1;
      moved.SeekType(kBarLineItem, d);
      // From the first note of a bar, the bar line before it has the same time. Stepping over one
      // note and searching again reaches the bar line beyond.
      if (moved.ElapsedTicks == ticks) {
        moved.SeekDurational(d);
        moved.SeekType(kBarLineItem, d);
      }
      break;
    }
    case TScrollAction::Thumb:
      // The inner maximum keeps the clamp's bounds in order when the staff is empty.
      moved.MoveTo(std::clamp(position, 0, std::max(moved.Staff->LastIndex(), 0)));
      break;
  }
  ScrollToTicks(moved.ElapsedTicks);
}

void TStaticScoreView::VerticalScroll(TScrollAction action, int position) {
  const int s = Painter->Space;
  switch (action) {
    case TScrollAction::LineBack:
      ScrollVertically(-s);
      break;
    case TScrollAction::LineForward:
      ScrollVertically(s);
      break;
    case TScrollAction::PageBack:
      ScrollVertically(-(ViewHeight / 2));
      break;
    case TScrollAction::PageForward:
      ScrollVertically(ViewHeight / 2);
      break;
    case TScrollAction::Thumb:
      // The thumb gives an absolute position but ScrollVertically takes a difference. At YOffset
      // -50, position 120 gives a delta of 70 and ends at -120.
      ScrollVertically(position - std::abs(YOffset));
      break;
  }
}

bool TStaticScoreView::EnsureVisible(int ticks) {
  if (ShownStaffCount() == 0) return false;
  TStaffDrawInfo& top = DrawInfo->Shown(0);
  if (top.Staff->LastIndex() < 0) return false;
  TSimpleNtnIdx item(top.Staff, std::clamp(top.ItemAtTicks(ticks), 0, top.Staff->LastIndex()));
  // A signature or bar line at this time is stepped over, so that the bar examined is the one
  // holding the next note or rest.
  if (item.Current && !item.Current->IsDurational()) item.SeekDurational(1);
  TSimpleNtnIdx nextBar = item;
  nextBar.SeekType(kBarLineItem, 1);
  // An item beyond the laid-out line counts as out of sight before its x is asked for.
  const auto inSight = [&](int index) {
    if (!top.IsNotAfterLine(index)) return false;
    const long long x = static_cast<long long>(XOffset) + top.ItemX(index);
    return x > 0 && x < ViewWidth;
  };
  if (inSight(nextBar.Index) && inSight(item.Index)) return false;
  TSimpleNtnIdx barBefore = item;
  barBefore.SeekType(kBarLineItem, -1);
  // The result is false when the left edge was already there, and RefreshHighlight then goes on to
  // draw directly.
  return MoveTo(top.TicksOfItem(barBefore.Index));
}

namespace {

bool IsEmpty(const TRect& box) {
  return box.Right <= box.Left || box.Bottom <= box.Top;
}

// Boxes that merely touch, such as 0..10 and 10..20, do not intersect, and neither does an empty
// one, so undrawn highlights drop out.
bool Intersects(const TRect& a, const TRect& b) {
  return !IsEmpty(a) && !IsEmpty(b) && a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
         b.Top < a.Bottom;
}

}  // namespace

void TStaticScoreView::RefreshHighlight(const TScoreMidiPlayer& performer) {
  // A performer of another song (the view has moved on to a new one) has nothing to show.
  if (performer.Score() != Score) return;
  std::vector<int> changed;  // view indexes, the last staff first
  std::vector<TRect> dirty;  // where highlights stand that change
  for (int v = ShownStaffCount() - 1; v >= 0; --v) {
    const TStaffDrawInfo& staff = DrawInfo->Shown(v);
    const TPlayPosition playing = performer.CurrentPosition(staff.ScoreIndex);
    THighlight& highlight = Highlights[static_cast<std::size_t>(v)];
    // What this view drew last is what goes back to the played colour: the same item as
    // the performer's last position whenever every change is shown.
    if (playing == highlight.Playing) continue;
    changed.push_back(v);
    for (const TRect& box : {highlight.PlayingBox, highlight.PlayedBox})
      if (!IsEmpty(box)) dirty.push_back(box);
    // Played must take the old position before Playing is overwritten: going from item 7 to item 9
    // leaves 7 played and 9 playing. The mark played before that vanishes, as its box is already
    // in dirty.
    highlight.Played = highlight.Playing;
    highlight.Playing = playing;
  }
  if (changed.empty()) return;
  // The first staff leads: when its item leaves the view, the view moves before anything is
  // drawn, and the whole repaint shows every staff's highlight.
  if (changed.back() == 0) {
    const TStaffDrawInfo& top = DrawInfo->Shown(0);
    const int index = Highlights[0].Playing.first;
    if (index >= 0 && index <= top.Staff->LastIndex() && EnsureVisible(top.TicksOfItem(index)))
      return;
  }
  TDrawContext* target = Host->BeginDirectDraw();
  if (!target) {
    // The new positions are already stored, so the next paint can draw them.
    Host->InvalidateAll(false);
    return;
  }
  // Where the new highlights go, measured before anything is drawn.
  TBoundsDrawContext measure(*target, false);
  Painter->BeginDrawing(measure);
  for (const int v : changed) {
    // This overwrites the stored boxes, which is why the old ones were collected in the first
    // loop.
    DrawHighlights(v, measure);
    const THighlight& highlight = Highlights[static_cast<std::size_t>(v)];
    for (const TRect& box : {highlight.PlayingBox, highlight.PlayedBox})
      if (!IsEmpty(box)) dirty.push_back(box);
  }
  Painter->EndDrawing();
  // The boxes go back to the line alone, and every highlight that reaches into them is drawn
  // again, inside them only: each mark stands once over the line, as a whole paint has it.
  Host->RestoreLine(dirty);
  TBoundsDrawContext draw(*target);
  Painter->BeginDrawing(draw);
  for (int v = ShownStaffCount() - 1; v >= 0; --v) {
    const THighlight& highlight = Highlights[static_cast<std::size_t>(v)];
    bool reaches = false;
    for (const TRect& box : dirty)
      reaches |= Intersects(box, highlight.PlayingBox) || Intersects(box, highlight.PlayedBox);
    if (reaches) DrawHighlights(v, draw);
  }
  Painter->EndDrawing();
  Host->EndDirectDraw(dirty);
}

// Compares colour values rather than indexes, since two indexes can hold the same colour. When
// neither item nor syllable would look different, DrawHighlights leaves the played mark out.
bool TStaticScoreView::PlayedColorShows(const TStaffDrawInfo& staff, int itemIndex) const {
  const TNotatedItem* item = staff.Staff->GetItem(itemIndex);
  if (!item) return false;
  const auto color = [&](int index) {
    return Colors->Colors[std::clamp(index, 0, kStaffColorCount - 1)];
  };
  const TColorRef played = color(kPlayedColor);
  const int staffColor = staff.StaffColorIndex();
  // The item in its own colour, its syllable in the staff's.
  return color(item->EffectiveColor(staffColor, staff.ViewIndex == 0)) != played ||
         color(staffColor) != played;
}

void TStaticScoreView::DrawHighlights(int viewIndex, TBoundsDrawContext& bounds) {
  TStaffDrawInfo& staff = DrawInfo->Shown(viewIndex);
  THighlight& highlight = Highlights[static_cast<std::size_t>(viewIndex)];
  // Discards what was gathered before, so that the boxes below cover this staff's marks alone.
  bounds.Take();
  const auto [played, playedPass] = highlight.Played;
  if (played > 0 && PlayedColorShows(staff, played))
    staff.RedrawItem(played, playedPass, XOffset, YOffset, kPlayedColor);
  highlight.PlayedBox = bounds.Take();
  // Drawn after the played item, so the playing mark lies on top where the two overlap.
  const auto [playing, playingPass] = highlight.Playing;
  if (playing >= 0) staff.RedrawItem(playing, playingPass, XOffset, YOffset, kPlayingColor);
  highlight.PlayingBox = bounds.Take();
}

void TStaticScoreView::ClearHighlights() {
  Highlights.fill(THighlight{});
}

void TStaticScoreView::ForgetHighlights() {
  ClearHighlights();
  Host->InvalidateAll(false);
}

}  // namespace ql
