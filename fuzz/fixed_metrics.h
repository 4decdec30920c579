#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "display/draw_context.h"
#include "display/score_view_state.h"

// Measures every text and glyph with plain, non-zero figures so that widths, spacing and
// alignment all do real work; draws nothing.
class TFixedMetricsContext : public ql::TNullDrawContext {
 public:
  void SelectFont(const ql::TFontDesc& font) override { Font = font; }
  std::string SelectedFontFace() override { return Font.Face; }
  ql::TSize TextExtent(std::string_view text) override {
    return {static_cast<int>(text.size()) * std::max(Em() / 2, 1), Em()};
  }
  int CharBlackBoxWidth(unsigned char c) override { return c ? std::max(Em() / 4, 1) : 0; }

 private:
  int Em() const { return std::clamp(Font.Height ? std::abs(Font.Height) : 16, 1, 4096); }
  ql::TFontDesc Font;
};

class TFixedMetricsDevice : public ql::TDrawDevice {
 public:
  std::unique_ptr<ql::TDrawContext> CreateMeasureContext() override {
    return std::make_unique<TFixedMetricsContext>();
  }
};
