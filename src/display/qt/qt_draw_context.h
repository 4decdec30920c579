#pragma once

#include <QFont>
#include <QPen>
#include <QRegion>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/draw_context.h"

class QPainter;

namespace ql {

// The drawing context on a QPainter: the screen, a QImage or an SVG generator. Without a
// painter it only measures (at the resolution of the screen), which is what measuring
// passes outside a paint use. The painter's own state is left as the context found it
// except for its pen, brush and font, which the context owns while it draws.
class TQtDrawContext : public TDrawContext {
 public:
  explicit TQtDrawContext(QPainter* painter = nullptr);
  ~TQtDrawContext() override;

  void SelectFont(const TFontDesc& font) override;
  std::string SelectedFontFace() override;
  void SetTextColor(TColorRef color) override;
  void SelectPen(const TPenDesc& pen) override;
  void SetTextAlign(TTextAlign align) override;
  void TextOut(int x, int y, std::string_view text) override;
  TSize TextExtent(std::string_view text) override;
  int CharBlackBoxWidth(unsigned char c) override;
  TRect TextInkBox(int x, int y, std::string_view text, TTextAlign align) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Arc(const TRect& box, TPoint start, TPoint end) override;
  void Ellipse(const TRect& box) override;
  void Rectangle(const TRect& box) override;
  void SetClip(const std::optional<TRect>& box) override;

  // The Qt font the context builds for a font of the painter.
  static QFont ToQFont(const TFontDesc& font);

 private:
  // Which of the context's pens the painter holds; switching costs the engine a new setup,
  // so text after text and lines after lines keep the one they have.
  enum class TPainterPen { Line, Text, Stale };

  // The text's glyphs filled as paths, for devices that would keep them as text.
  void DrawOutlines(int x, int y, std::string_view text);
  void UseLinePen();
  void UseTextPen();
  void Smooth(bool on);
  // Level and upright lines of the pen filled as the one-pixel rectangles they are: the
  // raster engine steps its lines pixel by pixel, a staff line costing as much as a hundred
  // rectangles.
  bool FillsLinesAsRects() const;
  // The raster engine (images and the screen), where drawing can take shortcuts that give
  // the same pixels.
  bool OnRaster() const;

  QPainter* Painter;
  TFontDesc FontDesc;
  QFont Font;
  QPen Pen;
  QColor TextColor;
  TTextAlign Align = TTextAlign::LeftBaseline;
  TPainterPen PainterPen = TPainterPen::Line;
  // The painter's own clip from before the first SetClip, which every later one narrows and
  // lifting the clip gives back.
  bool Clipping = false;
  bool OuterClipping = false;
  QRegion OuterClip;
  // The clip on devices that keep none (an SVG generator): the context cuts the marks.
  std::optional<QRect> OwnClip;
  bool DeviceClips() const;
  bool OutsideOwnClip(const TRect& ink) const;
};

// Measuring contexts for the painter, from Qt's idea of the screen (offscreen or not).
class TQtDrawDevice : public TDrawDevice {
 public:
  std::unique_ptr<TDrawContext> CreateMeasureContext() override;
};

// Installs a process-wide TQtDrawDevice as the draw device; needs a QGuiApplication.
void InstallQtDrawDevice();

}  // namespace ql
