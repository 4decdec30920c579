#pragma once

#include <string>

#include "platform/progress_receiver.h"

namespace ql {

// The conversion's share of the long task: steps out of a total fixed at the start, shown
// in percent from firstPercent (what came before had the bar up to there) to 100, and the
// cancel that every step asks about, all told to the receiver. Without one, nobody is told
// and nothing cancels, as when a stage builds a staff only to read it.
class TImportProgress {
 public:
  // Four steps per instruction: one to build its staff and three to format it.
  explicit TImportProgress(int instructions, int firstPercent = 0,
                           TLongTaskReceiver* receiver = nullptr);

  void SetText(const std::string& text);
  void Step();
  // Whether the person cancelled; once true it stays true.
  bool Cancelled();

  int Steps() const { return Done; }
  int Total() const { return TotalSteps; }

 private:
  int TotalSteps;
  int FirstPercent;
  TLongTaskReceiver* Receiver;
  int Done = 0;
  bool WasCancelled = false;
};

}  // namespace ql
