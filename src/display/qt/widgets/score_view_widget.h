#pragma once

#include <QAbstractScrollArea>
#include <QImage>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "display/static_score_view.h"

class QPainter;

namespace ql {

class TMusicScore;
class TQtDrawContext;
class TStaffColorHandles;

// The score view as a Qt widget: the window around a TStaticScoreView, which keeps all of
// the view's state and decisions. The widget maps paint, resize, keys, focus and its scroll
// bars onto it, and keeps what is shown in an image so that the play highlight can be drawn
// between paints and only the boxes that changed are updated. A second image keeps the line
// without the highlight, so that a box goes back to it before its marks are drawn again:
// drawn twice, anti-aliased marks would grow darker.
class TScoreViewWidget : public QAbstractScrollArea, private TScoreViewHost {
  Q_OBJECT

 public:
  // The view shows score (not owned) in the application's colours (not owned).
  TScoreViewWidget(TMusicScore& score, const TStaffColorHandles& colors, QWidget* parent = nullptr);
  ~TScoreViewWidget() override;

  TStaticScoreView& View() { return *ScoreView; }
  const TStaticScoreView& View() const { return *ScoreView; }
  // A tinted band over the music from fromTicks to toTicks of the first shown staff's own
  // order of items (a loop's bars); none takes it away.
  void SetBand(std::optional<std::pair<int, int>> staffTicks);
  std::optional<std::pair<int, int>> Band() const { return BandTicks; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The wheel moves along the line (a bar a notch), with Shift across the staffs, and with
  // Ctrl zooms.
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void InvalidateAll(bool now) override;
  void ScrollContents(int dy) override;
  void UpdateScrollBars() override;
  void ShowHorizontalScrollBar(bool shown) override;
  void TakeFocus() override;
  TDrawContext* BeginDirectDraw() override;
  void RestoreLine(const std::vector<TRect>& boxes) override;
  void EndDirectDraw(const std::vector<TRect>& changed) override;

  void OnHorizontalAction(int action);
  void OnVerticalAction(int action);
  // Draws the whole view into the image when it is out of date.
  void EnsureImage();

  std::unique_ptr<TStaticScoreView> ScoreView;
  QImage Line;   // the line alone
  QImage Shown;  // the line with the play highlight over it
  bool ShownValid = false;
  std::optional<std::pair<int, int>> BandTicks;
  bool Syncing = false;  // scroll bars being set from the view, not by the user
  int WheelRest = 0;     // a fine wheel's turn not yet worth a notch
  std::unique_ptr<QPainter> DirectPainter;
  std::unique_ptr<TQtDrawContext> DirectContext;
};

}  // namespace ql
