#include "app/dialogs/long_task_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/player_dialog.h"

namespace ql {

TLongTaskDlg::TLongTaskDlg(QWidget* owner, const QString& caption)
    : QDialog(owner),
      Status(new QLabel("Initializing...")),
      Bar(new QProgressBar),
      Cancel(new QPushButton("Cancel")) {
  setWindowTitle(caption);
  // Modeless, so the task runs on in this thread; yet the owner takes no input meanwhile.
  // (Disabling the owner would disable this dialog with it, Cancel included.)
  setModal(false);
  if (owner) setWindowModality(Qt::WindowModal);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Status->setObjectName("status");
  Status->setTextFormat(Qt::PlainText);
  Bar->setObjectName("progress");
  Bar->setRange(0, 100);
  Bar->setValue(0);
  Bar->setAccessibleName("Total Progress");
  Cancel->setObjectName("cancel");
  Cancel->setDefault(true);
  connect(Cancel, &QPushButton::clicked, this, &TLongTaskDlg::reject);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(Cancel, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Status);
  layout->addWidget(Bar);
  layout->addWidget(buttons);
  // Wide enough for the longest status the conversion writes, with room to spare.
  Status->setMinimumWidth(
      Status->fontMetrics().horizontalAdvance("Converting MIDI data to notation") * 3 / 2);
}

void TLongTaskDlg::SetStatusText(const std::string& text) {
  Status->setText(QString::fromStdString(text));
}

void TLongTaskDlg::SetProgress(int percent) {
  Bar->setValue(std::clamp(percent, 0, 100));
}

bool TLongTaskDlg::Cancelled() {
  QCoreApplication::processEvents();
  return WasCancelled;
}

bool TLongTaskDlg::Cancelled(uint64_t done, uint64_t total) {
  // In floating point: done * 100 could overflow for the largest counts.
  if (total > 0)
    SetProgress(static_cast<int>(100.0 * static_cast<double>(std::min(done, total)) /
                                 static_cast<double>(total)));
  return Cancelled();
}

void TLongTaskDlg::reject() {
  // The dialog goes away with the task, never on its own.
  if (WasCancelled || Asking) return;
  Asking = true;
  QMessageBox question(QMessageBox::Question, "Cancel Confirmation", "Are you sure?",
                       QMessageBox::Yes | QMessageBox::No, this);
  question.setDefaultButton(QMessageBox::Yes);
  question.setWindowModality(Qt::ApplicationModal);
  const bool yes = question.exec() == QMessageBox::Yes;
  Asking = false;
  if (yes) {
    WasCancelled = true;
    Cancel->setEnabled(false);
  }
  activateWindow();
  setFocus();
}

void TLongTaskDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  CentreOnScreen(this);
}

void TLongTaskDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

void TCurrentLongTask::Begin(QWidget* owner, const std::string& title) {
  End();
  Current = std::make_unique<TLongTaskDlg>(owner, QString::fromStdString(title));
  Current->show();
  QCoreApplication::processEvents();  // shown before the work starts
}

void TCurrentLongTask::SetStatusText(const std::string& text) {
  if (Current) Current->SetStatusText(text);
}

void TCurrentLongTask::SetProgress(int percent) {
  if (Current) Current->SetProgress(percent);
}

bool TCurrentLongTask::Cancelled() {
  return Current && Current->Cancelled();
}

void TCurrentLongTask::End() {
  Current.reset();
}

}  // namespace ql
