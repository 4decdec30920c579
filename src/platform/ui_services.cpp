#include "platform/ui_services.h"

namespace ql {

namespace {
TSilentUiServices g_silent;
TUiServices* g_installed = &g_silent;

// Holds nothing of its own: each call goes to the front end installed at the time.
class TUiLongTask final : public TLongTaskReceiver {
 public:
  void SetText(const std::string& text) override { Ui().SetLongTaskText(text); }
  void SetPercent(int percent) override { Ui().SetLongTaskProgress(percent); }
  bool Cancelled() override { return Ui().LongTaskCancelled(); }
};
TUiLongTask g_uiLongTask;
}  // namespace

TUiServices& Ui() {
  return *g_installed;
}

void InstallUi(TUiServices* services) {
  g_installed = services ? services : &g_silent;
}

TLongTaskReceiver& UiLongTask() {
  return g_uiLongTask;
}

void TQLBusyCursor::Start() {
  if (Active) return;
  Active = true;
  Ui().BeginWaitCursor();
}

void TQLBusyCursor::End() {
  if (!Active) return;
  Active = false;
  Ui().EndWaitCursor();
}

}  // namespace ql
