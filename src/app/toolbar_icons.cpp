/*
 * Paints the toolbar pictures as vector shapes and packs them into one icon at four sizes. Each
 * shape is laid out once on a 24 by 24 grid and the painter's scale turns grid units into pixels,
 * so coordinates and pen widths here are grid units. A command number without a picture gets fully
 * transparent pixmaps.
 */
#include "app/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ql {

namespace {

void DrawMagnifier(QPainter& p, bool plus) {
  p.setPen(QPen(QColor(40, 40, 40), 2.2));
  p.setBrush(QColor(225, 240, 255));
  p.drawEllipse(QRectF(3, 3, 13, 13));
  p.setPen(QPen(QColor(40, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(QPen(QColor(20, 20, 120), 2));
  // The lens runs from 3 to 16, so both strokes are centred on 9.5; move them together with it.
  p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
  if (plus) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

QPixmap Draw(int command, int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap has undefined contents, so it must be filled before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Size 48 gives a factor of 2 and size 16 gives two thirds; whole-number division would make the
  // latter 0.
  p.scale(size / 24.0, size / 24.0);
  switch (command) {
    case 102: {  // a folder, opening
      p.setPen(QPen(QColor(120, 90, 20), 1.2));
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(QRectF(2.5, 6.5, 17, 13));
      p.drawRect(QRectF(2.5, 4.5, 7, 3));
      QPainterPath flap;
      flap.moveTo(5.5, 10.5);
      flap.lineTo(22.5, 10.5);
      flap.lineTo(19.5, 19.5);
      flap.lineTo(2.5, 19.5);
      flap.closeSubpath();
      p.setBrush(QColor(250, 220, 120));
      // Painted last, so the lighter flap covers the lower part of the folder's body.
      p.drawPath(flap);
      break;
    }
    case 103: {  // "i" in a circle
      p.setPen(QPen(QColor(20, 60, 140), 1.5));
      p.setBrush(QColor(70, 130, 220));
      p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(10.5, 5.5, 3, 3));
      p.drawRect(QRectF(10.5, 10, 3, 9));
      break;
    }
    case 121:
    case 122:
      DrawMagnifier(p, command == 121);
      break;
    case 131: {  // a triangle
      QPainterPath play;
      play.moveTo(6, 4);
      play.lineTo(20, 12);
      play.lineTo(6, 20);
      play.closeSubpath();
      p.setPen(QPen(QColor(20, 100, 30), 1.2));
      p.setBrush(QColor(60, 170, 70));
      p.drawPath(play);
      break;
    }
    case 132:  // a square
      p.setPen(QPen(QColor(120, 20, 20), 1.2));
      p.setBrush(QColor(200, 50, 50));
      p.drawRect(QRectF(5.5, 5.5, 13, 13));
      break;
    default:
      break;
  }
  return pixmap;
}

}  // namespace

QIcon ToolbarIcon(int command) {
  QIcon icon;
  // With several sizes at hand, QIcon can pick a close one instead of stretching a single picture.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(Draw(command, size));
  return icon;
}

}  // namespace ql
