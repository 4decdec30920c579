#include "display/qt/page_targets.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

#include "display/qt/qt_draw_context.h"

namespace ql {

// The pixels that are not white; the box itself when the picture cannot be made.
TRect InkedBox(const TRect& within, const TSystemPaint& paint) {
  const int width = within.Right - within.Left;
  const int height = within.Bottom - within.Top;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return within;
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(-within.Left, -within.Top);
    TQtDrawContext context(&painter);
    paint(context);
  }
  const QRgb white = QColor(Qt::white).rgb();
  int top = height;
  int bottom = -1;
  int left = width;
  int right = -1;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (row[x] == white) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (bottom < 0) return within;
  return {within.Left + left, within.Top + top, within.Left + right + 1, within.Top + bottom + 1};
}

TPagedScore LayOutPagesForPaper(TScoreViewState& view, const TPageSetup& setup, int firstNumber) {
  // A context without a device can only guess the ink of text from its cell, which for the
  // music font is several staffs high; the systems' pictures say where the ink really is.
  const std::unique_ptr<TDrawContext> measure = DrawDevice().CreateMeasureContext();
  return LayOutPages(view, setup, *measure, InkedBox, firstNumber);
}

bool PaintPages(QPagedPaintDevice& device, int pageCount, const TPageSetup& setup,
                const TPagePaintFunction& paint) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The device's page may differ from the layout's paper (a printer's own): the layout is
  // scaled to fit it whole, keeping its proportions.
  const QRect target = painter.viewport();
  const double scale = std::min(static_cast<double>(target.width()) / setup.Width,
                                static_cast<double>(target.height()) / setup.Height);
  for (int page = 0; page < pageCount; ++page) {
    if (page > 0 && !device.newPage()) return false;
    painter.save();
    painter.scale(scale, scale);
    TQtDrawContext context(&painter);
    paint(page, context);
    painter.restore();
  }
  return painter.end();
}

QByteArray RenderPdf(int pageCount, const TPageSetup& setup, const QString& title,
                     const TPagePaintFunction& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Quillor Player"));
  writer.setResolution(TPageSetup::kPageDpi);
  // A page size is upright; a landscape sheet is the upright one turned.
  const bool landscape = setup.Width > setup.Height;
  const int shortSide = landscape ? setup.Height : setup.Width;
  const int longSide = landscape ? setup.Width : setup.Height;
  const QPageSize size(
      QSizeF(shortSide * 72.0 / TPageSetup::kPageDpi, longSide * 72.0 / TPageSetup::kPageDpi),
      QPageSize::Point, QString(), QPageSize::ExactMatch);
  writer.setPageLayout(
      QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
  if (!PaintPages(writer, pageCount, setup, paint)) return {};
  return bytes;
}

}  // namespace ql
