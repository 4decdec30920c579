#pragma once

#include <string>

#include "platform/progress_receiver.h"

namespace ql {

enum class TMessageKind { Plain, Information, Exclamation, Question };

// What the program asks of whoever shows it to a person: the window system in the
// player, the terminal in the command-line tool, a recorder in tests. Texts are UTF-8.
class TUiServices {
 public:
  virtual ~TUiServices() = default;

  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Shows a message; for a question, returns whether the answer was yes.
  virtual bool ShowMessage(const std::string& text, const std::string& caption,
                           TMessageKind kind) = 0;

  // The current long task: one status line, one progress figure, and a way to cancel.
  virtual void BeginLongTask(const std::string& title) = 0;
  virtual void SetLongTaskText(const std::string& text) = 0;
  virtual void SetLongTaskProgress(int percent) = 0;
  virtual bool LongTaskCancelled() = 0;
  virtual void EndLongTask() = 0;
};

// Shows nothing and answers every question with no: what code gets before a real front
// end is installed.
class TSilentUiServices : public TUiServices {
 public:
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  bool ShowMessage(const std::string&, const std::string&, TMessageKind) override { return false; }
  void BeginLongTask(const std::string&) override {}
  void SetLongTaskText(const std::string&) override {}
  void SetLongTaskProgress(int) override {}
  bool LongTaskCancelled() override { return false; }
  void EndLongTask() override {}
};

// The process-wide front end. Installing none puts the silent one back.
TUiServices& Ui();
void InstallUi(TUiServices* services);

// The long task the front end shows (its dialog, its terminal line), as a receiver: for work
// that takes a receiver and is given none.
TLongTaskReceiver& UiLongTask();

// Shows the wait cursor for as long as it lives; a second Start while shown does nothing.
class TQLBusyCursor {
 public:
  TQLBusyCursor() { Start(); }
  TQLBusyCursor(const TQLBusyCursor&) = delete;
  TQLBusyCursor& operator=(const TQLBusyCursor&) = delete;
  ~TQLBusyCursor() { End(); }

  void Start();
  void End();

 private:
  bool Active = false;
};

}  // namespace ql
