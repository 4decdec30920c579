/*
 * Sends messages and a one-line progress bar to a single stream. BeginLongTask routes SIGINT to a
 * handler that only raises a flag, and EndLongTask puts the earlier action back. The task itself
 * has to poll LongTaskCancelled, since nothing here stops it. Text and percent are kept between
 * calls, so a change to either redraws the whole line.
 */
#include "platform/terminal_ui.h"

#include <unistd.h>

#include <atomic>

namespace ql {

namespace {

// All the interrupt handler may touch: the long task polls it.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the interrupt handler may only set a lock-free flag");

extern "C" void OnLongTaskInterrupt(int) {
  g_interrupted.store(true, std::memory_order_relaxed);
}

}  // namespace

TTerminalUiServices::TTerminalUiServices(std::FILE* out)
    : Out(out), IsTerminal(::isatty(::fileno(out)) == 1) {}

bool TTerminalUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                      TMessageKind kind) {
  // A question is answered yes without a word: the caller says in one line what came of it.
  if (kind == TMessageKind::Question) return true;
  // The bar ends without a newline, so a message would otherwise run on from it. The next update
  // draws the bar again below the message.
  if (TaskShown) std::fputc('\n', Out);
  if (caption.empty())
    std::fprintf(Out, "%s\n", text.c_str());
  else
    std::fprintf(Out, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(Out);
  return true;
}

void TTerminalUiServices::BeginLongTask(const std::string& title) {
  // Lowered before the handler goes in, so a Ctrl-C that arrives straight after is not wiped out.
  g_interrupted.store(false, std::memory_order_relaxed);
  struct sigaction action = {};
  action.sa_handler = OnLongTaskInterrupt;
  sigemptyset(&action.sa_mask);
  InterruptCaught = ::sigaction(SIGINT, &action, &PreviousInterrupt) == 0;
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

bool TTerminalUiServices::LongTaskCancelled() {
  return g_interrupted.load(std::memory_order_relaxed);
}

void TTerminalUiServices::EndLongTask() {
  if (InterruptCaught) ::sigaction(SIGINT, &PreviousInterrupt, nullptr);
  InterruptCaught = false;
  g_interrupted.store(false, std::memory_order_relaxed);
  if (TaskShown) ClearProgressLine(Out);
  std::fflush(Out);
  TaskShown = false;
}

void TTerminalUiServices::DrawBar() {
  if (TaskShown) DrawProgressLine(Out, TaskPercent, TaskText);
}

void DrawProgressLine(std::FILE* out, int percent, const std::string& text) {
  constexpr int kWidth = 30;
  // Needs percent within 0 to 100, which SetLongTaskProgress ensures by clamping. Division rounds
  // down: 42 gives 42 * 30 / 100 = 12 marks and 18 spaces.
  const int filled = percent * kWidth / 100;
  std::fprintf(out, "\r\033[K[%.*s%*s] %3d%% %.60s", filled, "##############################",
               kWidth - filled, "", percent, text.c_str());
  std::fflush(out);
}

void ClearProgressLine(std::FILE* out) {
  std::fprintf(out, "\r\033[K");
}

}  // namespace ql
