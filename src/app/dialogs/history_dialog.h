#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/player_dialog.h"

class QTreeWidget;

namespace ql {

// One remembered file, as the settings keep it: its full path and its song title (UTF-8;
// a title that is not UTF-8 is shown as Windows-1252).
struct THistoryListEntry {
  std::string FileName;
  std::string Title;
};

// "File History": the remembered files in history order, under "Filename", "Song Title" and
// "Location". The list ends at the first entry without a file name. OK needs a selected row;
// a double click on a row is OK. "C&lear" empties the list and calls `clearHistory`, which
// must clear and save the history at once: Cancel afterwards does not bring it back.
class THistoryListDlg : public TPlayerDialog {
 public:
  THistoryListDlg(QWidget* owner, const std::vector<THistoryListEntry>& history,
                  std::function<void()> clearHistory);

  // The history index of the chosen row, or -1 before OK.
  int ChosenIndex() const { return Chosen; }

  void accept() override;

 private:
  void Clear();

  QTreeWidget* List;
  std::function<void()> ClearHistory;
  int Chosen = -1;
};

// Runs the dialog modally; returns the chosen history index, or -1 on Cancel.
int RunHistoryDialog(QWidget* owner, const std::vector<THistoryListEntry>& history,
                     std::function<void()> clearHistory);

}  // namespace ql
