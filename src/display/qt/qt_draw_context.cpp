#include "display/qt/qt_draw_context.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/text_encoding.h"

namespace ql {

namespace {

// Fonts beyond this many pixels only come from damaged font tables; the font engine would
// build glyph caches for them that nothing can show.
constexpr int kMaxPixelSize = 4096;
constexpr int kDefaultPixelSize = 12;

QString FromWindows1252(std::string_view text) {
  return QString::fromStdString(Windows1252ToUtf8(text));
}

QColor ToQColor(TColorRef c) {
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

QFontMetrics MetricsOf(const QFont& font, QPainter* painter) {
  return painter && painter->device() ? QFontMetrics(font, painter->device()) : QFontMetrics(font);
}

// The angle, in degrees counter-clockwise from three o'clock, at which the ray from the
// centre of box toward p meets the ellipse inscribed in box, in the parametric form Qt's
// arcs use.
double ArcAngle(const QRectF& box, TPoint p) {
  const double rx = box.width() / 2;
  const double ry = box.height() / 2;
  const double dx = p.X - box.center().x();
  const double dy = p.Y - box.center().y();
  return std::atan2(-dy * rx, dx * ry) * 180.0 / std::numbers::pi;
}

}  // namespace

TQtDrawContext::TQtDrawContext(QPainter* painter) : Painter(painter) {
  Font = ToQFont(FontDesc);
  Pen = QPen(Qt::black, 1);
  TextColor = Qt::black;
  if (Painter) {
    Painter->setBrush(Qt::NoBrush);
    Painter->setPen(Pen);
    Painter->setBackgroundMode(Qt::TransparentMode);
  }
}

TQtDrawContext::~TQtDrawContext() = default;

QFont TQtDrawContext::ToQFont(const TFontDesc& wanted) {
  QFont font;
  font.setFamilies({FromWindows1252(wanted.Face)});
  int pixels = std::abs(wanted.Height);
  if (pixels == 0) pixels = kDefaultPixelSize;
  font.setPixelSize(std::min(pixels, kMaxPixelSize));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(wanted.Weight, 1, 1000)));
  font.setItalic(wanted.Italic);
  // GDI's text out places the characters by their advances alone.
  font.setKerning(false);
  if (wanted.OutlineOnly) {
    // The music font is placed by its outlines to the pixel; hinting would move them.
    font.setStyleStrategy(QFont::PreferOutline);
    font.setHintingPreference(QFont::PreferNoHinting);
  }
  return font;
}

void TQtDrawContext::SelectFont(const TFontDesc& font) {
  if (font == FontDesc) return;
  FontDesc = font;
  Font = ToQFont(font);
}

std::string TQtDrawContext::SelectedFontFace() {
  return QFontInfo(Font).family().toStdString();
}

void TQtDrawContext::SetTextColor(TColorRef color) {
  TextColor = ToQColor(color);
}

void TQtDrawContext::SelectPen(const TPenDesc& pen) {
  Pen = QPen(ToQColor(pen.Color), std::max(pen.Width, 1), pen.Dotted ? Qt::DotLine : Qt::SolidLine,
             Qt::FlatCap, Qt::MiterJoin);
  if (Painter) Painter->setPen(Pen);
}

void TQtDrawContext::SetTextAlign(TTextAlign align) {
  Align = align;
}

void TQtDrawContext::TextOut(int x, int y, std::string_view text) {
  if (!Painter || text.empty()) return;
  Painter->setFont(Font);
  if (Align == TTextAlign::LeftTop) y += MetricsOf(Font, Painter).ascent();
  // Qt draws text with the pen; GDI keeps a text colour of its own.
  Painter->setPen(TextColor);
  Painter->drawText(QPoint(x, y), FromWindows1252(text));
  Painter->setPen(Pen);
}

TSize TQtDrawContext::TextExtent(std::string_view text) {
  const QFontMetrics metrics = MetricsOf(Font, Painter);
  return {metrics.horizontalAdvance(FromWindows1252(text)), metrics.height()};
}

int TQtDrawContext::CharBlackBoxWidth(unsigned char c) {
  if (c == 0) return 0;
  const QString ch = FromWindows1252(std::string_view(reinterpret_cast<const char*>(&c), 1));
  return MetricsOf(Font, Painter).boundingRect(ch.at(0)).width();
}

void TQtDrawContext::Line(int x1, int y1, int x2, int y2) {
  if (!Painter) return;
  if (x1 == x2 && y1 == y2) return;  // GDI leaves the end point out, so nothing is drawn
  // The pen's flat cap leaves the end point out, as GDI does, so that strokes laid end to
  // end meet without a gap or an overlap.
  // Thick lines and beams are stacks of one-pixel lines; smoothed lines would leave
  // light seams between the layers.
  Painter->setRenderHint(QPainter::Antialiasing, false);
  Painter->drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void TQtDrawContext::Arc(const TRect& box, TPoint start, TPoint end) {
  if (!Painter || box.Right <= box.Left || box.Bottom <= box.Top) return;
  const QRectF rect(box.Left + 0.5, box.Top + 0.5, box.Right - box.Left - 1,
                    box.Bottom - box.Top - 1);
  const double from = ArcAngle(rect, start);
  double span = ArcAngle(rect, end) - from;
  while (span <= 0) span += 360;
  // Curves are drawn as stacks of one-pixel arcs a pixel apart; smoothed, a little wider
  // than a pixel each, they close up without seams.
  QPen wide = Pen;
  wide.setWidthF(std::max(Pen.widthF(), 1.0) + 0.5);
  Painter->setPen(wide);
  Painter->setRenderHint(QPainter::Antialiasing, true);
  Painter->drawArc(rect, static_cast<int>(std::lround(from * 16)),
                   static_cast<int>(std::lround(span * 16)));
  Painter->setPen(Pen);
}

void TQtDrawContext::Ellipse(const TRect& box) {
  if (!Painter) return;
  Painter->setRenderHint(QPainter::Antialiasing, true);
  Painter->setBrush(Qt::NoBrush);
  Painter->drawEllipse(
      QRectF(box.Left + 0.5, box.Top + 0.5, box.Right - box.Left - 1, box.Bottom - box.Top - 1));
}

void TQtDrawContext::Rectangle(const TRect& box) {
  if (!Painter) return;
  Painter->setRenderHint(QPainter::Antialiasing, false);
  Painter->setBrush(Qt::NoBrush);
  Painter->drawRect(QRect(box.Left, box.Top, box.Right - box.Left - 1, box.Bottom - box.Top - 1));
}

std::unique_ptr<TDrawContext> TQtDrawDevice::CreateMeasureContext() {
  return std::make_unique<TQtDrawContext>();
}

void InstallQtDrawDevice() {
  static TQtDrawDevice device;
  InstallDrawDevice(&device);
}

}  // namespace ql

// Qt's fontconfig font database keeps some of fontconfig's patterns to the end of the
// process without freeing them; LeakSanitizer would fail every sanitizer run that draws
// text. Only sanitizer runtimes ask for this.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
