#pragma once

#include <string>

namespace ql {

// The conversion's share of the long task: steps out of a total fixed at the start, shown
// in percent from firstPercent (what came before had the bar up to there) to 100, and the
// cancel that every step asks about.
class TImportProgress {
 public:
  // Four steps per instruction: one to build its staff and three to format it.
  explicit TImportProgress(int instructions, int firstPercent = 0);

  void SetText(const std::string& text);
  void Step();
  // Whether the person cancelled; once true it stays true.
  bool Cancelled();

  int Steps() const { return Done; }
  int Total() const { return TotalSteps; }

 private:
  int TotalSteps;
  int FirstPercent;
  int Done = 0;
  bool WasCancelled = false;
};

}  // namespace ql
