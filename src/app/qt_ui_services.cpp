/*
 * Carries out the program's user-interface requests with Qt. Wait-cursor calls nest through a
 * depth counter, so each begin needs its own end. Messages are modal boxes that return once
 * answered, and long-task calls pass to one task object that lives as long as the service.
 */
#include "app/qt_ui_services.h"

#include <QApplication>
#include <QMessageBox>

#include "app/dialogs/long_task_dialog.h"

namespace ql {

TQtUiServices::TQtUiServices() : Task(std::make_unique<TCurrentLongTask>()) {}
// Defined here because the header only forward-declares TCurrentLongTask, and unique_ptr needs the
// full type to delete it.
TQtUiServices::~TQtUiServices() = default;

void TQtUiServices::BeginWaitCursor() {
  if (WaitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TQtUiServices::EndWaitCursor() {
  // An end without a begin is ignored; a negative depth would keep the next begin from finding 0
  // and setting the cursor.
  if (WaitDepth == 0) return;
  if (--WaitDepth == 0) QApplication::restoreOverrideCursor();
}

bool TQtUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                TMessageKind kind) {
  QMessageBox box(Owner);
  // Qt's default format guesses from the content, so text that looks like tags could be rendered
  // as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (kind) {
    case TMessageKind::Plain:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case TMessageKind::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case TMessageKind::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case TMessageKind::Question:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  // A message is read with the normal cursor, whatever the program was doing.
  const int depth = WaitDepth;
  for (int i = 0; i < depth; ++i) QApplication::restoreOverrideCursor();
  const int answer = box.exec();
  for (int i = 0; i < depth; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
  // Only Yes to a question gives true; the other kinds return false however the box is closed.
  return kind == TMessageKind::Question && answer == QMessageBox::Yes;
}

void TQtUiServices::BeginLongTask(const std::string& title) {
  Task->Begin(Owner, title);
}

void TQtUiServices::SetLongTaskText(const std::string& text) {
  Task->SetStatusText(text);
}

void TQtUiServices::SetLongTaskProgress(int percent) {
  Task->SetProgress(percent);
}

bool TQtUiServices::LongTaskCancelled() {
  return Task->Cancelled();
}

void TQtUiServices::EndLongTask() {
  Task->End();
}

QWidget* TQtUiServices::LongTaskWindow() const {
  return Task->Dialog();
}

}  // namespace ql
