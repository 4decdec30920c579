#pragma once

#include <QAbstractScrollArea>

#include "display/page_score_view.h"

namespace ql {

class TMusicScore;
class TScoreMidiPlayer;
class TStaffColorHandles;

// The wrapped view as a Qt widget around a TPageScoreView: a vertical scroll bar over the
// stacked systems, the keys and the wheel scrolling them, Ctrl with the wheel zooming.
class TPageViewWidget : public QAbstractScrollArea {
  Q_OBJECT

 public:
  TPageViewWidget(TMusicScore& score, const TStaffColorHandles& colors, QWidget* parent = nullptr);

  TPageScoreView& View() { return PageView; }
  void SetScore(TMusicScore& score);
  void ShowGroup(const std::string& name);
  void ZoomBy(int step);
  // Follows the performer, repainting when the highlight or the scroll changed.
  void Follow(const TScoreMidiPlayer& performer);
  void ForgetHighlight();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Refresh();

  TPageScoreView PageView;
  bool Syncing = false;
  int WheelRest = 0;
};

}  // namespace ql
