#include "platform/terminal_ui.h"

#include <unistd.h>

namespace ql {

TTerminalUiServices::TTerminalUiServices(std::FILE* out)
    : Out(out), IsTerminal(::isatty(::fileno(out)) == 1) {}

bool TTerminalUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                      TMessageKind kind) {
  if (TaskShown) std::fputc('\n', Out);
  if (caption.empty())
    std::fprintf(Out, "%s\n", text.c_str());
  else
    std::fprintf(Out, "%s: %s\n", caption.c_str(), text.c_str());
  if (kind == TMessageKind::Question) std::fprintf(Out, "(answered yes)\n");
  std::fflush(Out);
  return true;
}

void TTerminalUiServices::BeginLongTask(const std::string& title) {
  TaskShown = IsTerminal;
  TaskText = title;
  TaskPercent = 0;
  DrawBar();
}

void TTerminalUiServices::SetLongTaskText(const std::string& text) {
  TaskText = text;
  DrawBar();
}

void TTerminalUiServices::SetLongTaskProgress(int percent) {
  TaskPercent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  DrawBar();
}

void TTerminalUiServices::EndLongTask() {
  if (TaskShown) std::fprintf(Out, "\r\033[K");
  std::fflush(Out);
  TaskShown = false;
}

void TTerminalUiServices::DrawBar() {
  if (!TaskShown) return;
  constexpr int kWidth = 30;
  const int filled = TaskPercent * kWidth / 100;
  std::fprintf(Out, "\r\033[K[%.*s%*s] %3d%% %.60s", filled, "##############################",
               kWidth - filled, "", TaskPercent, TaskText.c_str());
  std::fflush(Out);
}

}  // namespace ql
