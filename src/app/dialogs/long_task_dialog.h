#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ql {

// What long-running code tells whoever shows its progress, and asks of it. No Qt here: the
// reader and the conversion see only this.
class TLongTaskReceiver {
 public:
  virtual ~TLongTaskReceiver() = default;
  virtual void SetStatusText(const std::string& text) = 0;  // UTF-8
  virtual void SetProgress(int percent) = 0;                // 0 to 100
  virtual bool Cancelled() = 0;
};

// "Working": a status line, a bar from 0 to 100 and Cancel. It is modeless: the task keeps
// running on the same thread and asks Cancelled() now and then, which lets the dialog repaint
// and answer its button. While shown, its owner takes no input. Cancel asks "Are you sure?";
// Yes marks the task cancelled (the question is not asked again), No lets it go on.
class TLongTaskDlg : public QDialog, public TLongTaskReceiver {
 public:
  explicit TLongTaskDlg(QWidget* owner, const QString& caption = "Working");

  void SetStatusText(const std::string& text) override;
  void SetProgress(int percent) override;
  // Handles what waits for the window (repaints, the Cancel button), then answers.
  bool Cancelled() override;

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
