/*
 * Lets the user switch three options on or off in a dialog of check boxes. The boxes hold the
 * state while it is open: the constructor sets them from the caller's choice, Choice() reads them
 * back, and RunOptionsDialog copies that result out only after OK.
 */
#include "app/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ql {

TOptionsDlg::TOptionsDlg(QWidget* owner, const TOptionsChoice& choice)
    : TPlayerDialog(owner, "Options"),
      AutoPlay(new QCheckBox("Auto &Play")),
      AutoRepeat(new QCheckBox("Auto &Repeat")),
      ReadableMidi(new QCheckBox("&Readable MIDI notation")) {
  AutoPlay->setObjectName("autoPlay");
  AutoRepeat->setObjectName("autoRepeat");
  ReadableMidi->setObjectName("readableMidi");
  AutoPlay->setChecked(choice.AutoPlay);
  AutoRepeat->setChecked(choice.AutoRepeat);
  ReadableMidi->setChecked(choice.ReadableMidi);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AutoPlay);
  layout->addWidget(AutoRepeat);
  layout->addWidget(ReadableMidi);
  layout->addSpacing(fontMetrics().height() / 2);
  layout->addWidget(buttons);
  // Ties the dialog to the size its contents ask for, so it cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

TOptionsChoice TOptionsDlg::Choice() const {
  // The values follow the field order of TOptionsChoice; as all are bool, a swapped pair would
  // still compile.
  return {AutoPlay->isChecked(), AutoRepeat->isChecked(), ReadableMidi->isChecked()};
}

bool RunOptionsDialog(QWidget* owner, TOptionsChoice& choice) {
  TOptionsDlg dialog(owner, choice);
  // Returning here leaves the caller's choice untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

}  // namespace ql
