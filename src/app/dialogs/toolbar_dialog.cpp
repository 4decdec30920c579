/*
 * Lets the user pick which toolbars are shown, using the selection of a list as the set of
 * switches. The constructor keeps a copy of the entries and adds one row for each in the same
 * order; Entries() relies on that match to carry the selection back by index. RunToolbarDialog
 * overwrites the caller's list only after OK.
 */
#include "app/dialogs/toolbar_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/display_text.h"

namespace ql {

TToolbarDlg::TToolbarDlg(QWidget* owner, const std::vector<TToolbarListEntry>& toolbars)
    : TPlayerDialog(owner, "Toolbar List"), List(new QListWidget), Toolbars(toolbars) {
  List->setObjectName("toolbars");
  // A click toggles a row, as in a list of things to switch on and off.
  List->setSelectionMode(QAbstractItemView::MultiSelection);
  for (const TToolbarListEntry& toolbar : Toolbars) {
    // Built with the list as parent, the row is already in it when it is selected; an item outside
    // a list has no selection to change.
    auto* row = new QListWidgetItem(StoredLineForDisplay(toolbar.Name), List);
    row->setSelected(toolbar.Shown);
  }
  if (List->count() > 0)
    List->setCurrentRow(0, QItemSelectionModel::NoUpdate);  // the caret, not a selection

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List);
  layout->addWidget(buttons);
  List->setMinimumHeight(List->fontMetrics().lineSpacing() * 6);
  List->setFocus();
}

std::vector<TToolbarListEntry> TToolbarDlg::Entries() const {
  // Starts from the copy, so the names come back as they were stored and not as converted for
  // display; only Shown is replaced.
  std::vector<TToolbarListEntry> entries = Toolbars;
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].Shown = List->item(static_cast<int>(i))->isSelected();
  return entries;
}

bool RunToolbarDialog(QWidget* owner, std::vector<TToolbarListEntry>& toolbars) {
  TToolbarDlg dialog(owner, toolbars);
  if (dialog.exec() != QDialog::Accepted) return false;
  toolbars = dialog.Entries();
  return true;
}

}  // namespace ql
