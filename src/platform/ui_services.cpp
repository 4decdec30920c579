/*
 * Keeps a borrowed, never null pointer to the current front end, and lets each busy cursor send
 * one end for each begin.
 */
#include "platform/ui_services.h"

namespace ql {

namespace {
TSilentUiServices g_silent;
TUiServices* g_installed = &g_silent;
}  // namespace

TUiServices& Ui() {
  return *g_installed;
}

void InstallUi(TUiServices* services) {
  g_installed = services ? services : &g_silent;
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
