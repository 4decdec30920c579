#include "display/bounds_draw_context.h"

#include <algorithm>

namespace ql {

TRect TBoundsDrawContext::Take() {
  const TRect bounds = Empty ? TRect{} : Bounds;
  Empty = true;
  Bounds = {};
  return bounds;
}

void TBoundsDrawContext::Cover(int left, int top, int right, int bottom) {
  const int pad = PenWidth + 1;  // the pen's half width and anti-aliasing on either side
  const TRect box{std::min(left, right) - pad, std::min(top, bottom) - pad,
                  std::max(left, right) + pad, std::max(top, bottom) + pad};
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

void TBoundsDrawContext::SelectPen(const TPenDesc& pen) {
  PenWidth = std::max(pen.Width, 1);
  Inner->SelectPen(pen);
}

void TBoundsDrawContext::SetTextAlign(TTextAlign align) {
  Align = align;
  Inner->SetTextAlign(align);
}

void TBoundsDrawContext::TextOut(int x, int y, std::string_view text) {
  Inner->TextOut(x, y, text);
  if (text.empty()) return;
  const TSize extent = Inner->TextExtent(text);
  const int h = std::max(extent.Height, 1);
  // A music glyph's ink may stand a whole cell above or below its baseline.
  const int top = Align == TTextAlign::LeftTop ? y - h / 2 : y - 3 * h / 2;
  const int bottom = Align == TTextAlign::LeftTop ? y + 3 * h / 2 : y + h;
  Cover(x - h / 2, top, x + extent.Width + h / 2, bottom);
}

void TBoundsDrawContext::Line(int x1, int y1, int x2, int y2) {
  Inner->Line(x1, y1, x2, y2);
  Cover(x1, y1, x2, y2);
}

void TBoundsDrawContext::Arc(const TRect& box, TPoint start, TPoint end) {
  Inner->Arc(box, start, end);
  Cover(box.Left, box.Top, box.Right, box.Bottom);
}

void TBoundsDrawContext::Ellipse(const TRect& box) {
  Inner->Ellipse(box);
  Cover(box.Left, box.Top, box.Right, box.Bottom);
}

void TBoundsDrawContext::Rectangle(const TRect& box) {
  Inner->Rectangle(box);
  Cover(box.Left, box.Top, box.Right, box.Bottom);
}

}  // namespace ql
