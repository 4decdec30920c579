#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/ui_services.h"

namespace ql {

// One progress line on a terminal, "[#####     ]  42% text", drawn over the one before.
void DrawProgressLine(std::FILE* out, int percent, const std::string& text);
// Leaves the line empty for what follows: a message or the shell's prompt.
void ClearProgressLine(std::FILE* out);

// The front end of a terminal: messages go to stderr, questions are answered yes without
// being shown (a terminal tool is asked to do the job, so it does it, and the command says
// in one line what came of it), and a long task
// draws a progress bar when stderr is a terminal. Ctrl-C during a long task cancels it, as
// the Cancel of a progress dialog does.
class TTerminalUiServices : public TUiServices {
 public:
  explicit TTerminalUiServices(std::FILE* out = stderr);

  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  bool ShowMessage(const std::string& text, const std::string& caption, TMessageKind kind) override;
  void BeginLongTask(const std::string& title) override;
  void SetLongTaskText(const std::string& text) override;
  void SetLongTaskProgress(int percent) override;
  bool LongTaskCancelled() override;
  void EndLongTask() override;

 private:
  void DrawBar();

  std::FILE* Out;
  bool IsTerminal;
  bool TaskShown = false;
  std::string TaskText;
  int TaskPercent = 0;
  bool InterruptCaught = false;
  struct sigaction PreviousInterrupt = {};
};

}  // namespace ql
