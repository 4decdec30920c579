/*
 * Offers the song's staff groups in two combo boxes, one for each view, and turns the selected
 * rows back into group numbers. The lower box has an extra first row, so its rows run one ahead of
 * the groups: the constructor adds one and Choice() takes it off again. RunStaffsDialog() writes
 * to the caller's choice only after OK.
 */
#include "app/dialogs/staffs_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ql {

TStaffsDlg::TStaffsDlg(QWidget* owner, const std::vector<QString>& groups,
                       const TStaffsChoice& choice)
    : TPlayerDialog(owner, "Staffs"), Upper(new QComboBox), Lower(new QComboBox) {
  Upper->setObjectName("upperView");
  Lower->setObjectName("lowerView");
  // A group of twenty staffs names them all: the open list shows the whole row, the closed
  // box as much as fits.
  for (QComboBox* box : {Upper, Lower}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(32);
  }
  Lower->addItem("(none)");
  for (const QString& group : groups) {
    Upper->addItem(group);
    Lower->addItem(group);
  }
  const int count = static_cast<int>(groups.size());
  // A row outside the list falls back to the first group. With no groups the box stays empty and
  // its index is -1, which Choice() then returns as Top.
  Upper->setCurrentIndex(choice.Top >= 0 && choice.Top < count ? choice.Top : 0);
  // With three groups, Bottom 2 selects row 3, while -1 or 3 selects row 0, "(none)".
  Lower->setCurrentIndex(choice.Bottom >= 0 && choice.Bottom < count ? choice.Bottom + 1 : 0);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow("&Upper view:", Upper);
  form->addRow("&Lower view:", Lower);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  auto* note = new QLabel("The choice holds for this song; the next song shows its own groups.");
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addWidget(buttons);
  Upper->setFocus();
}

TStaffsChoice TStaffsDlg::Choice() const {
  return {Upper->currentIndex(), Lower->currentIndex() - 1};
}

bool RunStaffsDialog(QWidget* owner, const std::vector<QString>& groups, TStaffsChoice& choice) {
  TStaffsDlg dialog(owner, groups, choice);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

}  // namespace ql
