/*
 * Holds the process-wide source of measuring contexts, a null device until another is installed,
 * and the fallback estimate of a text's ink box.
 */
#include "display/draw_context.h"

#include <algorithm>

namespace ql {

namespace {

class TNullDrawDevice : public TDrawDevice {
 public:
  std::unique_ptr<TDrawContext> CreateMeasureContext() override {
    return std::make_unique<TNullDrawContext>();
  }
};

TNullDrawDevice g_null_device;
TDrawDevice* g_device = &g_null_device;

}  // namespace

TRect TDrawContext::TextInkBox(int x, int y, std::string_view text, TTextAlign align) {
  const TSize extent = TextExtent(text);
  const int h = std::max(extent.Height, 1);
  // Height 10 at y 100 spans 95 to 115 for top-left text and 85 to 110 for baseline text.
  const int top = align == TTextAlign::LeftTop ? y - h / 2 : y - 3 * h / 2;
  const int bottom = align == TTextAlign::LeftTop ? y + 3 * h / 2 : y + h;
  return {x - h / 2, top, x + extent.Width + h / 2, bottom};
}

TDrawDevice& DrawDevice() {
  return *g_device;
}

void InstallDrawDevice(TDrawDevice* device) {
  g_device = device ? device : &g_null_device;
}

}  // namespace ql
