#include "import/import_progress.h"

#include <algorithm>

#include "platform/ui_services.h"

namespace ql {

TImportProgress::TImportProgress(int instructions, int firstPercent)
    : TotalSteps(std::max(1, 4 * std::max(0, instructions))),
      FirstPercent(std::clamp(firstPercent, 0, 100)) {}

void TImportProgress::SetText(const std::string& text) {
  Ui().SetLongTaskText(text);
}

void TImportProgress::Step() {
  ++Done;
  const auto share = static_cast<int>(Done * (100LL - FirstPercent) / TotalSteps);
  Ui().SetLongTaskProgress(std::min(100, FirstPercent + share));
}

bool TImportProgress::Cancelled() {
  if (!WasCancelled) WasCancelled = Ui().LongTaskCancelled();
  return WasCancelled;
}

}  // namespace ql
