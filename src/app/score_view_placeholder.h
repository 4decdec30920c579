#pragma once

#include <QWidget>

#include <string>

namespace ql {

class TMusicScore;
class TScoreMidiPlayer;

// Stands where a score view goes until the real view joins the window: it keeps the
// score, group and zoom it is given and draws the group's name on white.
class TScoreViewPlaceholder : public QWidget {
 public:
  explicit TScoreViewPlaceholder(QWidget* parent, int id);

  void SetScore(TMusicScore* score);
  void ShowGroup(const std::string& group);
  const std::string& GroupName() const { return Group; }
  TMusicScore* Score() const { return Shown; }
  void ShowHorizontalScrollBar(bool) {}
  void SetStaffLabels(bool) {}
  void ZoomBy(int step);
  int Space() const { return StaffSpace; }
  void PlayStart() { Highlighting = true; }
  void PlayEnd() { Highlighting = false; }
  void RefreshHighlight(TScoreMidiPlayer& performer);
  int HighlightRefreshes() const { return Refreshes; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TMusicScore* Shown = nullptr;
  std::string Group;
  int StaffSpace = 8;
  bool Highlighting = false;
  int Refreshes = 0;
};

}  // namespace ql
