#pragma once

#include <string>
#include <vector>

#include "app/dialogs/player_dialog.h"

class QListWidget;

namespace ql {

struct TToolbarListEntry {
  std::string Name;
  bool Shown = false;
};

// "Toolbar List": every toolbar in order, the shown ones selected; several may be selected.
// Entries() gives the toolbars with Shown as the rows are selected now; the caller shows
// and hides toolbars by it only when the dialog was accepted.
class TToolbarDlg : public TPlayerDialog {
 public:
  TToolbarDlg(QWidget* owner, const std::vector<TToolbarListEntry>& toolbars);
  std::vector<TToolbarListEntry> Entries() const;

 private:
  QListWidget* List;
  std::vector<TToolbarListEntry> Toolbars;
};

// Runs the dialog modally; on OK stores the choice in `toolbars` and returns true.
bool RunToolbarDialog(QWidget* owner, std::vector<TToolbarListEntry>& toolbars);

}  // namespace ql
