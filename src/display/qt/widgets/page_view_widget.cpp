/*
 * Shows a page view of a score in a Qt scroll area. PageView holds the scroll position and zoom;
 * keys and wheel turns change it there first, and Refresh then copies the result to the vertical
 * bar and asks for a repaint. Moving the bar goes the other way, through scrollContentsBy, and
 * Syncing keeps the two directions from feeding each other. The viewport's real size reaches
 * PageView only from showEvent and from resizeEvent while visible.
 */
#include "display/qt/widgets/page_view_widget.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

#include "display/music_fonts.h"
#include "display/qt/page_targets.h"
#include "display/qt/qt_draw_context.h"

namespace ql {

TPageViewWidget::TPageViewWidget(TMusicScore& score, const TStaffColorHandles& colors,
                                 QWidget* parent)
    : QAbstractScrollArea(parent), PageView(score, colors) {
  InstallQtDrawDevice();
  PageView.Trim = InkedBox;
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(true);
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(palette);
}

void TPageViewWidget::SetScore(TMusicScore& score) {
  // Hidden, the view lays nothing out (a large song takes a while) until it is shown.
  if (!isVisible()) PageView.Resize(0, 0);
  PageView.SetScore(score);
  Refresh();
}

void TPageViewWidget::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // Resizes while hidden were skipped and SetScore may have set the size to zero, so the current
  // size is passed on here.
  PageView.Resize(viewport()->width(), viewport()->height());
  Refresh();
}

void TPageViewWidget::ShowGroup(const std::string& name) {
  PageView.ShowGroup(name);
  Refresh();
}

void TPageViewWidget::ZoomBy(int step) {
  PageView.SetZoom(PageView.Zoom() + step);
  Refresh();
}

void TPageViewWidget::Follow(const TScoreMidiPlayer& performer) {
  if (PageView.Follow(performer)) Refresh();
}

void TPageViewWidget::ForgetHighlight() {
  PageView.ForgetHighlight();
  Refresh();
}

void TPageViewWidget::Refresh() {
  // setRange and setValue call scrollContentsBy at once; without the flag, a value clamped to the
  // new range would overwrite PageView's position before ScrollTop is read.
  Syncing = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, PageView.ScrollRange());
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, PageView.Zoom()));
  bar->setValue(PageView.ScrollTop());
  Syncing = false;
  viewport()->update();
}

void TPageViewWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  TQtDrawContext context(&painter);
  const QRect box = event->rect();
  // QRect's bottom is its last row, so one is added: a box at 10 with height 5 gives 10 and 15.
  PageView.Paint(context, box.top(), box.bottom() + 1);
}

void TPageViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!isVisible()) return;
  PageView.Resize(viewport()->width(), viewport()->height());
  Refresh();
}

void TPageViewWidget::keyPressEvent(QKeyEvent* event) {
  const int page = std::max(1, viewport()->height() / 2);
  const int line = PageView.Zoom();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int top = PageView.ScrollTop();
  switch (event->key()) {
    case Qt::Key_PageUp:
      top -= page;
      break;
    case Qt::Key_PageDown:
      top += page;
      break;
    case Qt::Key_Up:
      top -= ctrl ? 6 * line : line;
      break;
    case Qt::Key_Down:
      top += ctrl ? 6 * line : line;
      break;
    case Qt::Key_Home:
      top = 0;
      break;
    case Qt::Key_End:
      top = PageView.ScrollRange();
      break;
    default:
      // Skips QAbstractScrollArea's handler, which would move the bar by its own steps.
      QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
      return;
  }
  PageView.ScrollTo(top);
  Refresh();
  event->accept();
}

void TPageViewWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QAbstractScrollArea::mousePressEvent(event);
}

void TPageViewWidget::wheelEvent(QWheelEvent* event) {
  constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
  constexpr int kLinesPerNotch = 3;
  WheelRest += event->angleDelta().y();
  // Division truncates toward zero and the rest keeps its sign: with 120 to a notch, 90 and then
  // 50 make one notch and leave 20.
  const int notches = WheelRest / kNotch;
  WheelRest -= notches * kNotch;
  event->accept();
  if (notches == 0) return;
  if (event->modifiers() & Qt::ControlModifier) {
    ZoomBy(2 * notches);
    return;
  }
  PageView.ScrollTo(PageView.ScrollTop() - notches * kLinesPerNotch * PageView.Zoom());
  Refresh();
}

void TPageViewWidget::scrollContentsBy(int, int) {
  if (Syncing) return;
  PageView.ScrollTo(verticalScrollBar()->value());
  // No Refresh here, as the bar already has its new value.
  viewport()->update();
}

}  // namespace ql
