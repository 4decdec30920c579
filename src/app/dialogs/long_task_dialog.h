#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/progress_receiver.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ql {

// "Working": a status line, a bar from 0 to 100 and Cancel. It is modeless: the task keeps
// running on the same thread and asks Cancelled() now and then, which lets the dialog repaint
// and answer its button. While shown, its owner takes no input. Cancel asks "Are you sure?";
// Yes marks the task cancelled (the question is not asked again), No lets it go on.
// Qt-free work reports to it as to any progress receiver.
class TLongTaskDlg : public QDialog, public TProgressReceiver {
 public:
  explicit TLongTaskDlg(QWidget* owner, const QString& caption = "Working");

  void SetStatusText(const std::string& text);  // UTF-8
  void SetProgress(int percent);                // 0 to 100
  // Handles what waits for the window (repaints, the Cancel button), then answers.
  bool Cancelled();
  // The bar shows done of total; nothing of nothing leaves it as it is.
  bool Cancelled(uint64_t done, uint64_t total) override;

  // Cancel, Esc and the close box all ask the question.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* Status;
  QProgressBar* Bar;
  QPushButton* Cancel;
  bool WasCancelled = false;
  bool Asking = false;
};

// The window's current long task, for its user-interface services (BeginLongTask and the
// rest): at most one at a time, and without one the calls do nothing and nothing is cancelled.
class TCurrentLongTask {
 public:
  void Begin(QWidget* owner, const std::string& title);  // ends one that is still running
  void SetStatusText(const std::string& text);
  void SetProgress(int percent);
  bool Cancelled();
  void End();

  TLongTaskDlg* Dialog() const { return Current.get(); }

 private:
  std::unique_ptr<TLongTaskDlg> Current;
};

}  // namespace ql
