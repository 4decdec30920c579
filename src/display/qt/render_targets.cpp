#include "display/qt/render_targets.h"

#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <algorithm>

#include "display/qt/qt_draw_context.h"

namespace ql {

namespace {

// Beyond this the image alone would need gigabytes.
constexpr int kMaxSide = 32768;
// QImage's PNG quality: zlib level (100 - quality) / 11, so 50 is level 4.
constexpr int kPngQuality = 50;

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

bool RenderPng(const std::string& path, int width, int height, const TPaintFunction& paint) {
  const QImage image = RenderImage(width, height, paint);
  if (image.isNull()) return false;
  // Encoding costs far more than drawing. A score in the default colours is all grey, and a
  // greyscale file of the same pixels takes a third of the data to encode; zlib's level 4
  // is faster than its default 6 for a file within a few per cent of the size.
  const QString file = QString::fromStdString(path);
  if (image.allGray())
    return image.convertToFormat(QImage::Format_Grayscale8).save(file, "PNG", kPngQuality);
  return image.save(file, "PNG", kPngQuality);
}

bool RenderSvg(const std::string& path, int width, int height, const TPaintFunction& paint) {
  QSvgGenerator generator;
  generator.setFileName(QString::fromStdString(path));
  generator.setSize(QSize(Side(width), Side(height)));
  generator.setViewBox(QRect(0, 0, Side(width), Side(height)));
  // At the resolution viewers take a CSS pixel to be, the picture shows at its pixel size.
  generator.setResolution(96);
  QPainter painter;
  if (!painter.begin(&generator)) return false;
  painter.fillRect(QRect(0, 0, Side(width), Side(height)), Qt::white);
  TQtDrawContext context(&painter);
  paint(context);
  return painter.end();
}

}  // namespace ql
