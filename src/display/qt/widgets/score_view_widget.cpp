#include "display/qt/widgets/score_view_widget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

#include "display/qt/qt_draw_context.h"

namespace ql {

namespace {

// Without a primary screen a fixed size stands in, so the view is still built with a usable width
// and height.
QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1600, 1000);
}

// A key that yields none is left to QWidget's handling in keyPressEvent.
std::optional<TViewKey> ViewKey(int key) {
  switch (key) {
    case Qt::Key_PageUp:
      return TViewKey::PageUp;
    case Qt::Key_PageDown:
      return TViewKey::PageDown;
    case Qt::Key_End:
      return TViewKey::End;
    case Qt::Key_Home:
      return TViewKey::Home;
    case Qt::Key_Left:
      return TViewKey::Left;
    case Qt::Key_Right:
      return TViewKey::Right;
    case Qt::Key_Up:
      return TViewKey::Up;
    case Qt::Key_Down:
      return TViewKey::Down;
    default:
      return std::nullopt;
  }
}

// The scroll-bar action as the view knows it; none for the slider's own bookkeeping.
std::optional<TScrollAction> ViewAction(int action, const QScrollBar& bar, int& position) {
  // Qt emits actionTriggered after moving the slider position but before the value follows, so
  // value() would still give the old place here.
  position = bar.sliderPosition();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return TScrollAction::LineBack;
    case QAbstractSlider::SliderSingleStepAdd:
      return TScrollAction::LineForward;
    case QAbstractSlider::SliderPageStepSub:
      return TScrollAction::PageBack;
    case QAbstractSlider::SliderPageStepAdd:
      return TScrollAction::PageForward;
    case QAbstractSlider::SliderToMinimum:
      position = bar.minimum();
      return TScrollAction::Thumb;
    case QAbstractSlider::SliderToMaximum:
      position = bar.maximum();
      return TScrollAction::Thumb;
    case QAbstractSlider::SliderMove:
      return TScrollAction::Thumb;
    default:
      return std::nullopt;
  }
}

}  // namespace

TScoreViewWidget::TScoreViewWidget(TMusicScore& score, const TStaffColorHandles& colors,
                                   QWidget* parent)
    : QAbstractScrollArea(parent) {
  // Installed before the view exists, so that measuring contexts can be had from the moment it is
  // built.
  InstallQtDrawDevice();
  const QSize screen = ScreenSize();
  // The host is a private base, so the conversion has to be made here, inside the class;
  // make_unique could not do it.
  ScoreView = std::make_unique<TStaticScoreView>(score, colors, screen.width(), screen.height(),
                                                 static_cast<TScoreViewHost*>(this));
  setObjectName(QStringLiteral("TStaticScoreView"));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette white = viewport()->palette();
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(white);
  viewport()->setAutoFillBackground(false);
  // Everything shown comes from the image, which is white where nothing is drawn.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          &TScoreViewWidget::OnHorizontalAction);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          &TScoreViewWidget::OnVerticalAction);
  // Kept apart from construction because host calls such as UpdateScrollBars go through ScoreView,
  // which is only set once make_unique has returned.
  ScoreView->Create();
}

// Defined here, where QPainter and TQtDrawContext are complete types, as the unique_ptr members
// need to delete them.
TScoreViewWidget::~TScoreViewWidget() = default;

void TScoreViewWidget::EnsureImage() {
  const qreal ratio = devicePixelRatioF();
  // The images are in device pixels: a viewport of 800 by 600 at ratio 1.5 needs 1200 by 900. The
  // lower bound of 1 by 1 keeps an empty viewport from giving a null image that no painter can
  // open.
  const QSize size = (viewport()->size() * ratio).expandedTo(QSize(1, 1));
  if (ShownValid && Shown.size() == size) return;
  if (Shown.size() != size) {
    Line = QImage(size, QImage::Format_RGB32);
    Line.setDevicePixelRatio(ratio);
    Shown = QImage(size, QImage::Format_RGB32);
    Shown.setDevicePixelRatio(ratio);
  }
  Line.fill(Qt::white);
  {
    // The block ends this painter before Line is read as the source for Shown.
    QPainter painter(&Line);
    TQtDrawContext draw(&painter);
    ScoreView->PaintLine(draw, TClip{0, viewport()->width()});
  }
  QPainter painter(&Shown);
  // Source mode overwrites whatever Shown held, so no earlier highlight remains under the new one.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, Line);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  TQtDrawContext draw(&painter);
  ScoreView->PaintHighlights(draw);
  ShownValid = true;
}

void TScoreViewWidget::paintEvent(QPaintEvent* event) {
  EnsureImage();
  QPainter painter(viewport());
  // Only the boxes asked for: a highlight step repaints a few notes, not the view.
  const qreal ratio = Shown.devicePixelRatio();
  for (const QRect& box : event->region()) {
    const QRectF source(box.x() * ratio, box.y() * ratio, box.width() * ratio,
                        box.height() * ratio);
    painter.drawImage(QRectF(box), Shown, source);
  }
  if (BandTicks)
    if (const auto x = ScoreView->XRangeOfItemTicks(BandTicks->first, BandTicks->second)) {
      constexpr QColor kBand(255, 190, 0, 56);
      painter.setClipRegion(event->region());
      painter.fillRect(QRect(x->first, 0, x->second - x->first, viewport()->height()), kBand);
    }
}

void TScoreViewWidget::SetBand(std::optional<std::pair<int, int>> staffTicks) {
  if (staffTicks == BandTicks) return;
  BandTicks = staffTicks;
  viewport()->update();
}

void TScoreViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The view works in logical pixels. The images need no call here, since EnsureImage notices the
  // new size by itself.
  ScoreView->Resize(viewport()->width(), viewport()->height());
}

void TScoreViewWidget::keyPressEvent(QKeyEvent* event) {
  const std::optional<TViewKey> key = ViewKey(event->key());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (key && ScoreView->KeyDown(*key, ctrl, event->count())) {
    event->accept();
    return;
  }
  // Not the base class's: it would scroll the bars by its own steps.
  QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
}

void TScoreViewWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QAbstractScrollArea::mousePressEvent(event);
}

void TScoreViewWidget::wheelEvent(QWheelEvent* event) {
  // One notch of a wheel; touch pads send small parts of it, which add up.
  constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
  // Lines across the staffs that a notch scrolls, as a view of text scrolls three lines.
  constexpr int kLinesPerNotch = 3;
  const QPoint turn = event->angleDelta();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Some desktops send a wheel turned with a modifier as a sideways turn: the larger part
  // is the one the person turned, and a sideways wheel moves along the line too.
  const int delta = std::abs(turn.y()) >= std::abs(turn.x()) ? turn.y() : turn.x();
  WheelRest += delta;
  const int notches = WheelRest / kNotch;
  WheelRest -= notches * kNotch;
  event->accept();
  if (notches == 0) return;
  const int space = ScoreView->Painter->Space;
  if (modifiers & Qt::ControlModifier) {
    ScoreView->ZoomBy(2 * (notches > 0 ? 1 : -1));
  } else if (modifiers & Qt::ShiftModifier) {
    // Turning the wheel away from oneself goes up, as in every scrolled window.
    ScoreView->ScrollVertically(-notches * kLinesPerNotch * space);
  } else {
    const TScrollAction step = notches > 0 ? TScrollAction::PageBack : TScrollAction::PageForward;
    for (int i = 0; i < std::abs(notches); ++i) ScoreView->HorizontalScroll(step);
  }
  UpdateScrollBars();
}

void TScoreViewWidget::scrollContentsBy(int, int) {
  // The view moves itself on the scroll bars' actions.
}

void TScoreViewWidget::OnHorizontalAction(int action) {
  // Setting a slider position from code can itself emit actionTriggered; without this check the
  // view would be scrolled by its own update.
  if (Syncing) return;
  int position = 0;
  if (const auto viewAction = ViewAction(action, *horizontalScrollBar(), position))
    ScoreView->HorizontalScroll(*viewAction, position);
  // The bar shows where the view went, not where the slider meant to go.
  UpdateScrollBars();
}

void TScoreViewWidget::OnVerticalAction(int action) {
  if (Syncing) return;
  int position = 0;
  if (const auto viewAction = ViewAction(action, *verticalScrollBar(), position))
    ScoreView->VerticalScroll(*viewAction, position);
  UpdateScrollBars();
}

void TScoreViewWidget::InvalidateAll(bool now) {
  ShownValid = false;
  // Drawing at once brings the image up to date before the call returns; otherwise the work waits
  // for the next paint or direct draw.
  if (now) EnsureImage();
  viewport()->update();
}

void TScoreViewWidget::ScrollContents(int) {
  // What is shown is drawn again at the new offset, without a relayout.
  InvalidateAll(false);
}

void TScoreViewWidget::UpdateScrollBars() {
  Syncing = true;
  if (ScoreView->HScrollShown) {
    QScrollBar& bar = *horizontalScrollBar();
    // The range comes before the position, because Qt clamps the position to the range in force.
    bar.setRange(0, ScoreView->HorizontalMaximum());
    bar.setPageStep(1);
    bar.setSliderPosition(ScoreView->HorizontalPosition());
  }
  if (ScoreView->VScrollShown) {
    QScrollBar& bar = *verticalScrollBar();
    bar.setRange(0, ScoreView->VerticalMaximum());
    // Half the view's height, but at least 1: a height of 601 gives 300, a height of 1 would give
    // 0.
    bar.setPageStep(std::max(ScoreView->ViewHeight / 2, 1));
    bar.setSingleStep(ScoreView->Painter->Space);
    bar.setSliderPosition(ScoreView->VerticalPosition());
  }
  Syncing = false;
}

void TScoreViewWidget::ShowHorizontalScrollBar(bool shown) {
  setHorizontalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // UpdateScrollBars passes over a bar that isn't shown, so its range and position may be out of
  // date when it appears.
  if (shown) UpdateScrollBars();
}

void TScoreViewWidget::TakeFocus() {
  setFocus(Qt::OtherFocusReason);
}

TDrawContext* TScoreViewWidget::BeginDirectDraw() {
  // Must precede the painter below: EnsureImage may replace Shown or open its own painter on it,
  // and an image takes one painter at a time. The returned context stays owned by the widget and
  // lasts until EndDirectDraw.
  EnsureImage();
  DirectPainter = std::make_unique<QPainter>(&Shown);
  DirectContext = std::make_unique<TQtDrawContext>(DirectPainter.get());
  return DirectContext.get();
}

// Valid only between BeginDirectDraw and EndDirectDraw, as it draws with DirectPainter. Gathering
// the boxes in a region merges overlaps, so no pixel is copied twice. QRect includes both corners:
// Left 10 and Right 20 cover 11 columns.
void TScoreViewWidget::RestoreLine(const std::vector<TRect>& boxes) {
  QRegion region;
  for (const TRect& box : boxes)
    region += QRect(QPoint(box.Left, box.Top), QPoint(box.Right, box.Bottom));
  const qreal ratio = Line.devicePixelRatio();
  DirectPainter->setCompositionMode(QPainter::CompositionMode_Source);
  // Box by box: one image drawn through a clip of many boxes costs the whole image.
  for (const QRect& box : region) {
    const QRectF source(box.x() * ratio, box.y() * ratio, box.width() * ratio,
                        box.height() * ratio);
    DirectPainter->drawImage(QRectF(box), Line, source);
  }
  DirectPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The clip stays on for the marks drawn next, so those reaching past the restored boxes don't
  // darken pixels that still carry their old ink.
  DirectPainter->setClipRegion(region);
}

void TScoreViewWidget::EndDirectDraw(const std::vector<TRect>& changed) {
  // The context draws through the painter, so it goes first. ShownValid is left alone, and the
  // repaint asked for below just copies from Shown.
  DirectContext.reset();
  DirectPainter.reset();
  for (const TRect& box : changed)
    viewport()->update(QRect(QPoint(box.Left, box.Top), QPoint(box.Right, box.Bottom)));
}

}  // namespace ql
