/*
 * Turns finished steps into a percentage for the front end and remembers a cancel.
 */
#include "import/import_progress.h"

#include <algorithm>

#include "platform/ui_services.h"

namespace ql {

TImportProgress::TImportProgress(int instructions)
    : TotalSteps(std::max(1, 4 * std::max(0, instructions))) {}

void TImportProgress::SetText(const std::string& text) {
  Ui().SetLongTaskText(text);
}

void TImportProgress::Step() {
  ++Done;
  Ui().SetLongTaskProgress(std::min(100, static_cast<int>(Done * 100LL / TotalSteps)));
}

bool TImportProgress::Cancelled() {
  // Once true, the front end is not asked again.
  if (!WasCancelled) WasCancelled = Ui().LongTaskCancelled();
  return WasCancelled;
}

}  // namespace ql
