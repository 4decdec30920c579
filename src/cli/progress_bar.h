#pragma once

#include <cstdio>

namespace ql::cli {

// The terminal's progress line on standard error for a job that cannot be cancelled midway
// (Ctrl-C keeps its default meaning), drawn only when standard error is a terminal: a pipe or
// a log file gets none of it.
class TProgressBar {
 public:
  TProgressBar();
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Show(int permille);

 private:
  const bool OnTerminal;
  bool Drawn = false;
  int Shown = -1;  // the percentage on screen
};

}  // namespace ql::cli
