/*
 * Passes drawing calls on to an inner context while growing one rectangle around everything drawn.
 * Each drawing method hands its extent to Cover, which pads it, cuts it to the clip and merges it
 * into the running box until Take collects it. Pen, alignment and clip are remembered here because
 * that arithmetic needs them, and they are forwarded even when only measuring.
 */
#include "display/bounds_draw_context.h"

#include <algorithm>

namespace ql {

// Only the box starts afresh; pen width, alignment and clip carry over to the next round.
TRect TBoundsDrawContext::Take() {
  const TRect bounds = Empty ? TRect{} : Bounds;
  Empty = true;
  Bounds = {};
  return bounds;
}

void TBoundsDrawContext::Cover(int left, int top, int right, int bottom) {
  const int pad = PenWidth + 1;  // the pen's half width and anti-aliasing on either side
  // Ends may come in either order: with pen width 1 the pad is 2, so a line from (10,5) to (4,5)
  // gives 2,3,12,7.
  TRect box{std::min(left, right) - pad, std::min(top, bottom) - pad, std::max(left, right) + pad,
            std::max(top, bottom) + pad};
  if (Clip) {
    box.Left = std::max(box.Left, Clip->Left);
    box.Top = std::max(box.Top, Clip->Top);
    box.Right = std::min(box.Right, Clip->Right);
    box.Bottom = std::min(box.Bottom, Clip->Bottom);
    if (box.Right <= box.Left || box.Bottom <= box.Top) return;
  }
  // The first box replaces Bounds, since merging with the zero rectangle would stretch the result
  // to the origin.
  if (Empty) {
    Bounds = box;
    Empty = false;
    return;
  }
  Bounds.Left = std::min(Bounds.Left, box.Left);
  Bounds.Top = std::min(Bounds.Top, box.Top);
  Bounds.Right = std::max(Bounds.Right, box.Right);
  Bounds.Bottom = std::max(Bounds.Bottom, box.Bottom);
}

void TBoundsDrawContext::SetClip(const std::optional<TRect>& box) {
  Clip = box;
  Inner->SetClip(box);
}

void TBoundsDrawContext::SelectPen(const TPenDesc& pen) {
  PenWidth = std::max(pen.Width, 1);
  Inner->SelectPen(pen);
}

void TBoundsDrawContext::SetTextAlign(TTextAlign align) {
  Align = align;
  Inner->SetTextAlign(align);
}

void TBoundsDrawContext::TextOut(int x, int y, std::string_view text) {
  if (Draws) Inner->TextOut(x, y, text);
  // Without this return, the padding would turn empty text into a mark.
  if (text.empty()) return;
  const TRect ink = Inner->TextInkBox(x, y, text, Align);
  Cover(ink.Left, ink.Top, ink.Right, ink.Bottom);
}

void TBoundsDrawContext::Line(int x1, int y1, int x2, int y2) {
  if (Draws) Inner->Line(x1, y1, x2, y2);
  Cover(x1, y1, x2, y2);
}

void TBoundsDrawContext::Arc(const TRect& box, TPoint start, TPoint end) {
  if (Draws) Inner->Arc(box, start, end);
  Cover(box.Left, box.Top, box.Right, box.Bottom);
}

void TBoundsDrawContext::Ellipse(const TRect& box) {
  if (Draws) Inner->Ellipse(box);
  Cover(box.Left, box.Top, box.Right, box.Bottom);
}

void TBoundsDrawContext::Rectangle(const TRect& box) {
  if (Draws) Inner->Rectangle(box);
  Cover(box.Left, box.Top, box.Right, box.Bottom);
}

}  // namespace ql
