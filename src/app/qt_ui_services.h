#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/ui_services.h"

namespace ql {

class TCurrentLongTask;

// What the program shows a person, on Qt: the override wait cursor, message boxes owned
// by the main window with their text shown as plain text (a file name is never markup),
// and the "Working" dialog of the current long task.
class TQtUiServices : public TUiServices {
 public:
  TQtUiServices();
  ~TQtUiServices() override;

  // The window that owns message boxes and the long task's dialog; none before it exists.
  void SetOwner(QWidget* owner) { Owner = owner; }
  QWidget* OwnerWindow() const { return Owner; }

  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  bool ShowMessage(const std::string& text, const std::string& caption, TMessageKind kind) override;
  void BeginLongTask(const std::string& title) override;
  void SetLongTaskText(const std::string& text) override;
  void SetLongTaskProgress(int percent) override;
  bool LongTaskCancelled() override;
  void EndLongTask() override;

  // The dialog of the running long task, or none.
  QWidget* LongTaskWindow() const;

 private:
  QPointer<QWidget> Owner;
  std::unique_ptr<TCurrentLongTask> Task;
  int WaitDepth = 0;
};

}  // namespace ql
