#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace ql::cli {

namespace {
constexpr int kWidth = 40;
}

TProgressBar::TProgressBar() : OnTerminal(::isatty(STDERR_FILENO) == 1) {}

TProgressBar::~TProgressBar() {
  // The line is left clean for what follows: a message or the shell's prompt.
  if (Drawn) std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
}

void TProgressBar::Show(int permille) {
  if (!OnTerminal) return;
  const int percent = std::clamp(permille, 0, 1000) / 10;
  if (percent == Shown) return;
  Shown = percent;
  Drawn = true;
  const int filled = percent * kWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '-');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace ql::cli
