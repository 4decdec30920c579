/*
 * Paints a white panel with a border and the current group name centred in it, and holds the score
 * pointer and staff spacing for its callers. Changes to the group or spacing ask Qt for a later
 * repaint.
 */
#include "app/score_view_placeholder.h"

#include <QPainter>

#include <algorithm>

#include "notation/score.h"

namespace ql {

TScoreViewPlaceholder::TScoreViewPlaceholder(QWidget* parent, int id) : QWidget(parent) {
  setObjectName(id == 101 ? QStringLiteral("TopView") : QStringLiteral("BottomView"));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

void TScoreViewPlaceholder::SetScore(TMusicScore* score) {
  Shown = score;
  // No score, or one without staves, gives an empty name, and staff 0 is not asked for.
  Group = score && score->StaffCount() > 0 ? score->GetStaff(0)->GroupName : "";
  StaffSpace = score ? score->ViewStaffSpace : 8;
  update();
}

void TScoreViewPlaceholder::ShowGroup(const std::string& group) {
  Group = group;
  update();
}

void TScoreViewPlaceholder::ZoomBy(int step) {
  StaffSpace = std::clamp(StaffSpace + step, 2, 50);
  update();
}

void TScoreViewPlaceholder::RefreshHighlight(TScoreMidiPlayer&) {
  ++Refreshes;
}

void TScoreViewPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(hasFocus() ? Qt::darkBlue : Qt::gray);
  // A thin outline reaches one pixel past the rectangle's width and height, so without the -1 its
  // right and bottom edges would be clipped.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(Group));
}

}  // namespace ql
