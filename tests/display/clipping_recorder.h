#pragma once

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "recording_draw_context.h"

namespace ql::test {

// Records as the recorder does and also keeps, for every mark, the box its ink stands in
// and the part of it the clip of the time lets through.
class TClippingRecorder : public TRecordingDrawContext {
 public:
  using TRecordingDrawContext::TRecordingDrawContext;

  void SetClip(const std::optional<TRect>& box) override { Clip = box; }
  void TextOut(int x, int y, std::string_view text) override {
    TRecordingDrawContext::TextOut(x, y, text);
    Keep(TextInkBox(x, y, text, Align));
  }
  void Line(int x1, int y1, int x2, int y2) override {
    TRecordingDrawContext::Line(x1, y1, x2, y2);
    Keep({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
  }
  void Arc(const TRect& box, TPoint start, TPoint end) override {
    TRecordingDrawContext::Arc(box, start, end);
    Keep(box);
  }
  void Ellipse(const TRect& box) override {
    TRecordingDrawContext::Ellipse(box);
    Keep(box);
  }
  void Rectangle(const TRect& box) override {
    TRecordingDrawContext::Rectangle(box);
    Keep(box);
  }
  void Forget() {
    Clear();
    Shown.clear();
  }

  std::optional<TRect> Clip;
  std::vector<std::optional<TRect>> Shown;  // per op: the ink left after the clip, if any

 private:
  void Keep(TRect ink) {
    if (Clip) {
      ink.Left = std::max(ink.Left, Clip->Left);
      ink.Top = std::max(ink.Top, Clip->Top);
      ink.Right = std::min(ink.Right, Clip->Right);
      ink.Bottom = std::min(ink.Bottom, Clip->Bottom);
    }
    Shown.push_back(ink.Right > ink.Left && ink.Bottom > ink.Top ? std::optional<TRect>(ink)
                                                                 : std::nullopt);
  }
};

}  // namespace ql::test
