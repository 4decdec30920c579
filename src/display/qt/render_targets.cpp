#include "display/qt/render_targets.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <algorithm>
#include <string>

#include "display/qt/qt_draw_context.h"
#include "platform/png_encoder.h"

namespace ql {

namespace {

// Beyond this the image alone would need gigabytes.
constexpr int kMaxSide = 32768;
int Side(int v) {
  return std::clamp(v, 1, kMaxSide);
}

}  // namespace

QImage RenderImage(int width, int height, const TPaintFunction& paint) {
  QImage image(Side(width), Side(height), QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(Qt::white);
  QPainter painter(&image);
  TQtDrawContext context(&painter);
  paint(context);
  painter.end();
  return image;
}

QByteArray RenderPng(int width, int height, const TPaintFunction& paint) {
  const QImage image = RenderImage(width, height, paint);
  if (image.isNull()) return {};
  // Encoding costs far more than drawing. A score in the default colours is all grey, and a
  // greyscale file of the same pixels takes a third of the data to encode. The grey is taken
  // from the colour image as it is encoded: drawn onto a greyscale image at once, text and
  // overlapping smoothed strokes come out a level lighter here and there.
  const TPixelRows rows{image.constBits(), image.bytesPerLine(), image.width(), image.height(),
                        TPixelLayout::Xrgb32};
  std::string png = EncodePng(rows, true);
  if (png.empty()) png = EncodePng(rows, false);
  return QByteArray(png.data(), static_cast<qsizetype>(png.size()));
}

QByteArray RenderSvg(int width, int height, const TPaintFunction& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(Side(width), Side(height)));
  generator.setViewBox(QRect(0, 0, Side(width), Side(height)));
  // At the resolution viewers take a CSS pixel to be, the picture shows at its pixel size.
  generator.setResolution(96);
  QPainter painter;
  if (!painter.begin(&generator)) return {};
  painter.fillRect(QRect(0, 0, Side(width), Side(height)), Qt::white);
  TQtDrawContext context(&painter);
  paint(context);
  return painter.end() ? bytes : QByteArray();
}

}  // namespace ql
