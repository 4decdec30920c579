#pragma once

#include <QString>

#include <vector>

#include "app/dialogs/player_dialog.h"

class QComboBox;

namespace ql {

// The groups the two views show, as rows of the group list; no lower group is -1.
struct TStaffsChoice {
  int Top = 0;
  int Bottom = -1;
};

// "Staffs": which staff group the upper view shows and which the lower one (or none), from
// the song's groups, each row naming its staffs.
class TStaffsDlg : public TPlayerDialog {
 public:
  TStaffsDlg(QWidget* owner, const std::vector<QString>& groups, const TStaffsChoice& choice);
  TStaffsChoice Choice() const;

 private:
  QComboBox* Upper;
  QComboBox* Lower;
};

// Runs the dialog modally; on OK stores the choice and returns true.
bool RunStaffsDialog(QWidget* owner, const std::vector<QString>& groups, TStaffsChoice& choice);

}  // namespace ql
