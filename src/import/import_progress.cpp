/*
 * Turns counted steps into a percentage for the receiver and remembers a cancel once seen.
 */
#include "import/import_progress.h"

#include <algorithm>

namespace ql {

// At least one step, so that Step never divides by zero.
TImportProgress::TImportProgress(int instructions, int firstPercent, TLongTaskReceiver* receiver)
    : TotalSteps(std::max(1, 4 * std::max(0, instructions))),
      FirstPercent(std::clamp(firstPercent, 0, 100)),
      Receiver(receiver) {}

void TImportProgress::SetText(const std::string& text) {
  if (Receiver) Receiver->SetText(text);
}

void TImportProgress::Step() {
  ++Done;
  // From 40 percent with 12 steps, the sixth gives 6 * 60 / 12 = 30, shown as 70.
  const auto share = static_cast<int>(Done * (100LL - FirstPercent) / TotalSteps);
  if (Receiver) Receiver->SetPercent(std::min(100, FirstPercent + share));
}

bool TImportProgress::Cancelled() {
  if (!WasCancelled && Receiver) WasCancelled = Receiver->Cancelled();
  return WasCancelled;
}

}  // namespace ql
