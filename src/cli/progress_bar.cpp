/*
 * Redraws only when the whole percentage changes: 437 and 439 permille both give 43, so the second
 * draws nothing. The destructor erases a line that was drawn.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>

#include "platform/terminal_ui.h"

namespace ql::cli {

TProgressBar::TProgressBar() : OnTerminal(::isatty(STDERR_FILENO) == 1) {}

TProgressBar::~TProgressBar() {
  if (Drawn) {
    ClearProgressLine(stderr);
    std::fflush(stderr);
  }
}

void TProgressBar::Show(int permille) {
  if (!OnTerminal) return;
  const int percent = std::clamp(permille, 0, 1000) / 10;
  if (percent == Shown) return;
  Shown = percent;
  Drawn = true;
  DrawProgressLine(stderr, percent, "");
}

}  // namespace ql::cli
