#include "display/qt/qt_draw_context.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "display/music_fonts.h"
#include "display/qt/text_cache.h"
#include "display/qt/visible_path.h"
#include "platform/text_encoding.h"

namespace ql {

namespace {

// Fonts beyond this many pixels only come from damaged font tables; the font engine would
// build glyph caches for them that nothing can show.
constexpr int kMaxPixelSize = 4096;
constexpr int kDefaultPixelSize = 12;
// How far beyond the device an arc may reach and still be drawn whole.
constexpr qreal kArcSlack = 256;
// The width of the strips a cut arc is stroked in: narrow enough that the raster engine's
// cost for each stays small, wide enough that the strips do not multiply.
constexpr int kArcStrip = 128;

QString QStringOfText(std::string_view text) {
  return QString::fromStdString(TextToUtf8(text));
}

// Coordinates whose differences cannot overflow; lines beyond them are far off any device
// and go the slow way.
bool Near(int v) {
  return std::abs(v) < (1 << 28);
}

QColor ToQColor(TColorRef c) {
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

QFontMetrics MetricsOf(const QFont& font, QPainter* painter) {
  return painter && painter->device() ? QFontMetrics(font, painter->device()) : QFontMetrics(font);
}

// Whether the painter's coordinates are the device's shifted by whole pixels, which moves
// lines, rectangles and clips alike; anything else rounds each in its own way.
bool ShiftsByWholePixels(const QPainter& painter) {
  const QTransform t = painter.deviceTransform();
  return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
         t.dy() == std::floor(t.dy());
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

void TQtDrawContext::UseLinePen() {
  if (PainterPen == TPainterPen::Line) return;
  Painter->setPen(Pen);
  PainterPen = TPainterPen::Line;
}

void TQtDrawContext::UseTextPen() {
  if (PainterPen == TPainterPen::Text) return;
  // Qt draws text with the pen; GDI keeps a text colour of its own.
  Painter->setPen(TextColor);
  PainterPen = TPainterPen::Text;
}

void TQtDrawContext::Smooth(bool on) {
  // Setting a hint makes the engine work out its state again, even when nothing changed.
  if (Painter->testRenderHint(QPainter::Antialiasing) != on)
    Painter->setRenderHint(QPainter::Antialiasing, on);
}

bool TQtDrawContext::FillsLinesAsRects() const {
  return OnRaster() && Pen.style() == Qt::SolidLine && Pen.widthF() == 1 &&
         ShiftsByWholePixels(*Painter);
}

bool TQtDrawContext::OnRaster() const {
  const QPaintEngine* engine = Painter->paintEngine();
  return engine && engine->type() == QPaintEngine::Raster;
}

TQtDrawContext::~TQtDrawContext() {
  SetClip(std::nullopt);
}

bool TQtDrawContext::DeviceClips() const {
  const QPaintEngine* engine = Painter->paintEngine();
  return !engine || engine->type() != QPaintEngine::SVG;
}

// Whether a mark with this ink is left out under the context's own clip: lines and curves
// are cut exactly, other marks drawn only when they lie within the clip whole.
bool TQtDrawContext::OutsideOwnClip(const TRect& ink) const {
  return OwnClip && !OwnClip->contains(QRect(ink.Left, ink.Top, std::max(ink.Right - ink.Left, 1),
                                             std::max(ink.Bottom - ink.Top, 1)));
}

void TQtDrawContext::SetClip(const std::optional<TRect>& box) {
  if (!Painter) return;
  if (!DeviceClips()) {
    OwnClip.reset();
    if (box) OwnClip = QRect(QPoint(box->Left, box->Top), QPoint(box->Right - 1, box->Bottom - 1));
    return;
  }
  if (!Clipping && !box) return;
  if (!Clipping) {
    OuterClipping = Painter->hasClipping();
    OuterClip = OuterClipping ? Painter->clipRegion() : QRegion();
    Clipping = true;
  }
  if (OuterClipping)
    Painter->setClipRegion(OuterClip);
  else
    Painter->setClipping(false);
  if (!box) {
    Clipping = false;
    return;
  }
  // Far edges stand for no edge; kept within what the device's arithmetic takes.
  constexpr int kFar = 1 << 24;
  const int left = std::clamp(box->Left, -kFar, kFar);
  const int top = std::clamp(box->Top, -kFar, kFar);
  const int right = std::clamp(box->Right, left, kFar);
  const int bottom = std::clamp(box->Bottom, top, kFar);
  Painter->setClipRect(QRect(left, top, right - left, bottom - top),
                       OuterClipping ? Qt::IntersectClip : Qt::ReplaceClip);
}

QFont TQtDrawContext::ToQFont(const TFontDesc& wanted) {
  QFont font;
  font.setFamilies({QStringOfText(wanted.Face)});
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
  if (PainterPen == TPainterPen::Text) PainterPen = TPainterPen::Stale;
}

void TQtDrawContext::SelectPen(const TPenDesc& pen) {
  Pen = QPen(ToQColor(pen.Color), std::max(pen.Width, 1), pen.Dotted ? Qt::DotLine : Qt::SolidLine,
             Qt::FlatCap, Qt::MiterJoin);
  if (PainterPen == TPainterPen::Line) PainterPen = TPainterPen::Stale;
}

void TQtDrawContext::SetTextAlign(TTextAlign align) {
  Align = align;
}

void TQtDrawContext::TextOut(int x, int y, std::string_view text) {
  if (!Painter || text.empty()) return;
  if (OwnClip && OutsideOwnClip(TextInkBox(x, y, text, Align))) return;
  UseTextPen();
  // Other devices (SVG) get the text itself, which they keep as text.
  TTextForms* forms =
      OnRaster() ? CachedText(FontDesc, Painter->device(), Painter->layoutDirection(), text)
                 : nullptr;
  if (forms) {
    if (!forms->Shaped) forms->Shaped = ShapeText(Font, *Painter, text);
    if (Align == TTextAlign::LeftTop) y += forms->Shaped->Ascent;
    for (const QGlyphRun& run : forms->Shaped->Runs) Painter->drawGlyphRun(QPointF(x, y), run);
    return;
  }
  // A file's viewer has no music font, and would show its symbols as letters of another:
  // they go as the outlines they are. Other text stays text. A PDF carries the font itself.
  const QPaintEngine* engine = Painter->paintEngine();
  const bool embedsFonts = engine && engine->type() == QPaintEngine::Pdf;
  if (FontDesc.Face == kMusicFontFace && !embedsFonts) {
    DrawOutlines(x, y, text);
    return;
  }
  Painter->setFont(Font);
  if (Align == TTextAlign::LeftTop) y += MetricsOf(Font, Painter).ascent();
  Painter->drawText(QPoint(x, y), QStringOfText(text));
}

void TQtDrawContext::DrawOutlines(int x, int y, std::string_view text) {
  const TShapedText shaped = ShapeText(Font, *Painter, text);
  if (Align == TTextAlign::LeftTop) y += shaped.Ascent;
  QPainterPath outlines;
  outlines.setFillRule(Qt::WindingFill);
  for (const QGlyphRun& run : shaped.Runs) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
      outlines.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i] + QPointF(x, y)));
  }
  Smooth(true);
  Painter->fillPath(outlines, TextColor);
}

TSize TQtDrawContext::TextExtent(std::string_view text) {
  QPaintDevice* device = Painter ? Painter->device() : nullptr;
  TTextForms* forms = CachedText(FontDesc, device, Qt::LeftToRight, text);
  if (forms && forms->Extent) return *forms->Extent;
  const QFontMetrics metrics = MetricsOf(Font, Painter);
  const TSize extent{metrics.horizontalAdvance(QStringOfText(text)), metrics.height()};
  if (forms) forms->Extent = extent;
  return extent;
}

TRect TQtDrawContext::TextInkBox(int x, int y, std::string_view text, TTextAlign align) {
  TTextForms* forms = Painter && OnRaster() ? CachedText(FontDesc, Painter->device(),
                                                         Painter->layoutDirection(), text)
                                            : nullptr;
  if (!forms) return TDrawContext::TextInkBox(x, y, text, align);
  if (!forms->Shaped) forms->Shaped = ShapeText(Font, *Painter, text);
  if (!forms->Ink) {
    QRectF ink;
    for (const QGlyphRun& run : forms->Shaped->Runs) ink |= run.boundingRect();
    forms->Ink = ink;
  }
  if (align == TTextAlign::LeftTop) y += forms->Shaped->Ascent;
  // The glyphs' bounds as the font gives them leave out some of what hinting and
  // anti-aliasing add: an eighth of the em more on every side.
  const int pad = std::max(2, std::abs(FontDesc.Height) / 8);
  const QRectF& ink = *forms->Ink;
  return {x + static_cast<int>(std::floor(ink.left())) - pad,
          y + static_cast<int>(std::floor(ink.top())) - pad,
          x + static_cast<int>(std::ceil(ink.right())) + pad,
          y + static_cast<int>(std::ceil(ink.bottom())) + pad};
}

int TQtDrawContext::CharBlackBoxWidth(unsigned char c) {
  if (c == 0) return 0;
  const QString ch = QStringOfText(std::string_view(reinterpret_cast<const char*>(&c), 1));
  return MetricsOf(Font, Painter).boundingRect(ch.at(0)).width();
}

void TQtDrawContext::Line(int x1, int y1, int x2, int y2) {
  if (!Painter) return;
  if (x1 == x2 && y1 == y2) return;  // GDI leaves the end point out, so nothing is drawn
  // The pen's flat cap leaves the end point out, as GDI does, so that strokes laid end to
  // end meet without a gap or an overlap. Qt's one-pixel level and upright lines cover
  // the pixels from the lower coordinate up to the higher, which they leave out.
  if ((x1 == x2 || y1 == y2) && FillsLinesAsRects() && Near(x1) && Near(y1) && Near(x2) &&
      Near(y2)) {
    const QRect pixels = x1 == x2 ? QRect(x1, std::min(y1, y2), 1, std::abs(y2 - y1))
                                  : QRect(std::min(x1, x2), y1, std::abs(x2 - x1), 1);
    Painter->fillRect(pixels, Pen.color());
    return;
  }
  // Thick lines and beams are stacks of one-pixel lines; smoothed lines would leave
  // light seams between the layers.
  UseLinePen();
  Smooth(false);
  if (OwnClip) {
    // The part of the line inside the clip (Liang and Barsky's parameters).
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0;
    double t1 = 1;
    const auto cut = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double t = q / p;
      if (p < 0) t0 = std::max(t0, t);
      if (p > 0) t1 = std::min(t1, t);
      return t0 <= t1;
    };
    const QRect& c = *OwnClip;
    if (!cut(-dx, x1 - c.left()) || !cut(dx, c.right() + 1 - x1) || !cut(-dy, y1 - c.top()) ||
        !cut(dy, c.bottom() + 1 - y1) || t0 == t1)
      return;
    // Kept to whole pixels as the line's own ends are: a beam's layers stay one pixel apart.
    const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
    Painter->drawLine(QPoint(at(x1 + t0 * dx), at(y1 + t0 * dy)),
                      QPoint(at(x1 + t1 * dx), at(y1 + t1 * dy)));
    return;
  }
  Painter->drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void TQtDrawContext::Arc(const TRect& box, TPoint start, TPoint end) {
  if (!Painter || box.Right <= box.Left || box.Bottom <= box.Top) return;
  const QRectF rect(box.Left + 0.5, box.Top + 0.5, box.Right - box.Left - 1,
                    box.Bottom - box.Top - 1);
  const double from = ArcAngle(rect, start);
  double span = ArcAngle(rect, end) - from;
  while (span <= 0) span += 360;
  // In sixteenths of a degree, as QPainter::drawArc takes them, so that the curve is the one
  // it would draw.
  const double a = static_cast<double>(std::lround(from * 16)) / 16;
  const double alen = static_cast<double>(std::lround(span * 16)) / 16;
  QPainterPath arc;
  arc.arcMoveTo(rect, a);
  arc.arcTo(rect, a, alen);
  // Curves are drawn as stacks of one-pixel arcs a pixel apart; smoothed, a little wider
  // than a pixel each, they close up without seams.
  QPen wide = Pen;
  wide.setWidthF(std::max(Pen.widthF(), 1.0) + 0.5);
  Smooth(true);
  // A tie in a damaged file can span thousands of pixels beyond the view, and the raster
  // engine would stroke all of it, at a cost that grows faster than its length; only what
  // can reach the device is drawn. A cut curve is smoothed a shade differently along its
  // edge, so curves that reach only a little way out are drawn whole.
  const qreal margin = wide.widthF() + 2;
  const std::optional<QRectF> area = OnRaster() ? PaintableArea(*Painter) : std::nullopt;
  if (!area || area->adjusted(-kArcSlack, -kArcSlack, kArcSlack, kArcSlack)
                   .contains(arc.controlPointRect().adjusted(-margin, -margin, margin, margin))) {
    if (OwnClip) {
      QPainterPath inside;
      inside.addRect(QRectF(*OwnClip));
      const QPainterPath outline = QPainterPathStroker(wide).createStroke(arc).intersected(inside);
      if (!outline.isEmpty()) Painter->fillPath(outline, wide.color());
      return;
    }
    Painter->strokePath(arc, wide);
    return;
  }
  // What is left of such a curve is still as wide as the view; it goes in strips, each
  // stroked from the pieces that reach it and kept to its own columns, so that every pixel
  // is inked once. Columns are whole pixels only where the painter's shift is.
  if (!ShiftsByWholePixels(*Painter)) {
    const QPainterPath visible = VisiblePart(arc, *area, margin);
    if (!visible.isEmpty()) Painter->strokePath(visible, wide);
    return;
  }
  const QRect columns = area->toAlignedRect();
  for (int x = columns.left(); x <= columns.right(); x += kArcStrip) {
    const QRect strip(x, columns.top(), std::min(kArcStrip, columns.right() + 1 - x),
                      columns.height());
    const QPainterPath piece = VisiblePart(arc, QRectF(strip), margin);
    if (piece.isEmpty()) continue;
    Painter->save();
    Painter->setClipRect(strip, Qt::IntersectClip);
    Painter->strokePath(piece, wide);
    Painter->restore();
  }
}

void TQtDrawContext::Ellipse(const TRect& box) {
  if (!Painter || OutsideOwnClip(box)) return;
  UseLinePen();
  Smooth(true);
  Painter->setBrush(Qt::NoBrush);
  Painter->drawEllipse(
      QRectF(box.Left + 0.5, box.Top + 0.5, box.Right - box.Left - 1, box.Bottom - box.Top - 1));
}

void TQtDrawContext::Rectangle(const TRect& box) {
  if (!Painter || OutsideOwnClip(box)) return;
  UseLinePen();
  Smooth(false);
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
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer runtime looks for
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
