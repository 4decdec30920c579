#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_context.h"

namespace ql::test {

// One operation a drawing context was asked to do, with what was current at the time.
struct TDrawOp {
  enum TKind { TextOut, Line, Arc, Ellipse, Rectangle } Kind = TextOut;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // line ends; text position in X1, Y1
  TRect Box;
  TPoint Start, End;
  std::string Text;
  TFontDesc Font;
  TPenDesc Pen;
  TColorRef TextColor = 0;
  TTextAlign Align = TTextAlign::LeftBaseline;
};

// Fixed, simple metrics so that tests can work out every coordinate by hand: a character
// of a font of em E advances E / 2 and its cell is E high; the black box of a character of
// the music font is its width table's entry times a fifth of the em (a staff space).
struct TRecordingMetrics {
  std::set<std::string> MissingFaces;  // faces the device substitutes
  int GlyphSpaces = 1;                 // black-box width of every music glyph, in spaces
  int Glyph6Spaces = 1;                // of the filled head (the spacing unit)

  static int Em(const TFontDesc& font) { return font.Height ? std::abs(font.Height) : 16; }
  int Advance(const TFontDesc& font) const { return std::max(Em(font) / 2, 1); }
  int BlackBox(const TFontDesc& font, unsigned char c) const {
    if (c == 0) return 0;
    const int space = Em(font) / 5;
    return (c == 'k' ? Glyph6Spaces : GlyphSpaces) * space;
  }
};

class TRecordingDrawContext : public TDrawContext {
 public:
  explicit TRecordingDrawContext(const TRecordingMetrics& metrics) : Metrics(metrics) {}

  void SelectFont(const TFontDesc& font) override { Font = font; }
  std::string SelectedFontFace() override {
    return Metrics.MissingFaces.count(Font.Face) ? "Substitute Sans" : Font.Face;
  }
  void SetTextColor(TColorRef color) override { TextColor = color; }
  void SelectPen(const TPenDesc& pen) override { Pen = pen; }
  void SetTextAlign(TTextAlign align) override { Align = align; }
  void TextOut(int x, int y, std::string_view text) override {
    TDrawOp op = Current(TDrawOp::TextOut);
    op.X1 = x;
    op.Y1 = y;
    op.Text = std::string(text);
    Ops.push_back(op);
  }
  TSize TextExtent(std::string_view text) override {
    ++Measures;
    return {static_cast<int>(text.size()) * Metrics.Advance(Font), TRecordingMetrics::Em(Font)};
  }
  int CharBlackBoxWidth(unsigned char c) override { return Metrics.BlackBox(Font, c); }
  // The text's cell: three quarters of the em above the baseline, a quarter below.
  TRect TextInkBox(int x, int y, std::string_view text, TTextAlign align) override {
    const int em = TRecordingMetrics::Em(Font);
    const int top = align == TTextAlign::LeftTop ? y : y - 3 * em / 4;
    return {x, top, x + static_cast<int>(text.size()) * Metrics.Advance(Font), top + em};
  }
  void Line(int x1, int y1, int x2, int y2) override {
    TDrawOp op = Current(TDrawOp::Line);
    op.X1 = x1, op.Y1 = y1, op.X2 = x2, op.Y2 = y2;
    Ops.push_back(op);
  }
  void Arc(const TRect& box, TPoint start, TPoint end) override {
    TDrawOp op = Current(TDrawOp::Arc);
    op.Box = box, op.Start = start, op.End = end;
    Ops.push_back(op);
  }
  void Ellipse(const TRect& box) override {
    TDrawOp op = Current(TDrawOp::Ellipse);
    op.Box = box;
    Ops.push_back(op);
  }
  void Rectangle(const TRect& box) override {
    TDrawOp op = Current(TDrawOp::Rectangle);
    op.Box = box;
    Ops.push_back(op);
  }

  std::vector<TDrawOp> OfKind(TDrawOp::TKind kind) const {
    std::vector<TDrawOp> out;
    for (const TDrawOp& op : Ops)
      if (op.Kind == kind) out.push_back(op);
    return out;
  }
  std::vector<TDrawOp> Lines() const { return OfKind(TDrawOp::Line); }
  std::vector<TDrawOp> Texts() const { return OfKind(TDrawOp::TextOut); }
  std::vector<TDrawOp> Arcs() const { return OfKind(TDrawOp::Arc); }
  void Clear() { Ops.clear(); }

  const TRecordingMetrics& Metrics;
  std::vector<TDrawOp> Ops;
  int Measures = 0;
  TFontDesc Font;
  TPenDesc Pen;
  TColorRef TextColor = 0;
  TTextAlign Align = TTextAlign::LeftBaseline;

 private:
  TDrawOp Current(TDrawOp::TKind kind) const {
    TDrawOp op;
    op.Kind = kind;
    op.Font = Font;
    op.Pen = Pen;
    op.TextColor = TextColor;
    op.Align = Align;
    return op;
  }
};

// The measuring device of the tests; installed for the life of the object. It counts the
// measuring contexts it made and how many are still alive.
class TRecordingDrawDevice : public TDrawDevice {
 public:
  TRecordingDrawDevice() { InstallDrawDevice(this); }
  ~TRecordingDrawDevice() override { InstallDrawDevice(nullptr); }

  std::unique_ptr<TDrawContext> CreateMeasureContext() override {
    ++Created;
    return std::make_unique<Counted>(*this);
  }

  TRecordingMetrics Metrics;
  int Created = 0;
  int Alive = 0;

 private:
  struct Counted : TRecordingDrawContext {
    explicit Counted(TRecordingDrawDevice& device)
        : TRecordingDrawContext(device.Metrics), Device(device) {
      ++Device.Alive;
    }
    ~Counted() override { --Device.Alive; }
    TRecordingDrawDevice& Device;
  };
};

}  // namespace ql::test
