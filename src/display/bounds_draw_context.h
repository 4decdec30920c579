#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/draw_context.h"

namespace ql {

// Keeps the box that the marks drawn since the last Take cover, so that a window can update
// just that part of itself; the marks go on to another context, or, when only measuring,
// nowhere (the other context still measures the text and boxes its ink).
class TBoundsDrawContext : public TDrawContext {
 public:
  explicit TBoundsDrawContext(TDrawContext& inner, bool draw = true) : Inner(&inner), Draws(draw) {}

  // The box drawn into since the last call (empty when nothing was), and a fresh start.
  TRect Take();

  void SelectFont(const TFontDesc& font) override { Inner->SelectFont(font); }
  std::string SelectedFontFace() override { return Inner->SelectedFontFace(); }
  void SetTextColor(TColorRef color) override { Inner->SetTextColor(color); }
  void SelectPen(const TPenDesc& pen) override;
  void SetTextAlign(TTextAlign align) override;
  void TextOut(int x, int y, std::string_view text) override;
  TSize TextExtent(std::string_view text) override { return Inner->TextExtent(text); }
  int CharBlackBoxWidth(unsigned char c) override { return Inner->CharBlackBoxWidth(c); }
  TRect TextInkBox(int x, int y, std::string_view text, TTextAlign align) override {
    return Inner->TextInkBox(x, y, text, align);
  }
  void Line(int x1, int y1, int x2, int y2) override;
  void Arc(const TRect& box, TPoint start, TPoint end) override;
  void Ellipse(const TRect& box) override;
  void Rectangle(const TRect& box) override;
  // The box taken is kept to the clip as well: what the clip cuts away is not drawn.
  void SetClip(const std::optional<TRect>& box) override;

 private:
  void Cover(int left, int top, int right, int bottom);

  TDrawContext* Inner;
  bool Draws;
  TTextAlign Align = TTextAlign::LeftBaseline;
  int PenWidth = 1;
  bool Empty = true;
  TRect Bounds;
  std::optional<TRect> Clip;
};

}  // namespace ql
