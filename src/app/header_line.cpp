/*
 * Draws a label's text fitted to its width: Fit() works out a font and a line, and paintEvent()
 * draws those in place of the label's own. New text, a resize and a font change each lead back to
 * Fit().
 */
#include "app/header_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "app/player_options.h"

namespace ql {

THeaderLine::THeaderLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
}

void THeaderLine::SetText(const QString& text) {
  setText(text);
  Fit();
}

void THeaderLine::Fit() {
  const int width = contentsRect().width();
  // Starts from the label's own font each time, so the text grows back when the line widens.
  Shown = font();
  const int natural = QFontMetrics(Shown).horizontalAdvance(text());
  // A font sized in points reports -1 here and is only elided.
  if (Shown.pixelSize() > 0) Shown.setPixelSize(FittedPixelSize(Shown.pixelSize(), natural, width));
  const QFontMetrics metrics(Shown);
  ShownLine = metrics.elidedText(text(), Qt::ElideRight, width);
  setToolTip(ShownLine == text() ? QString() : text());
  update();
}

void THeaderLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(Shown);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownLine);
}

void THeaderLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void THeaderLine::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

}  // namespace ql
