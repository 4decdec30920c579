#pragma once

#include <string>

namespace ql {

// The conversion's share of the long task: steps out of a total fixed at the start, shown
// in percent, and the cancel that every step asks about.
class TImportProgress {
 public:
  // Four steps per instruction: one to build its staff and three to format it.
  explicit TImportProgress(int instructions);

  void SetText(const std::string& text);
  void Step();
  // Whether the person cancelled; once true it stays true.
  bool Cancelled();

  int Steps() const { return Done; }
  int Total() const { return TotalSteps; }

 private:
  int TotalSteps;
  int Done = 0;
  bool WasCancelled = false;
};

}  // namespace ql
