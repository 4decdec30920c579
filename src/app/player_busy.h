#pragma once

#include <string>

#include "app/settings/sys_info.h"
#include "platform/ui_services.h"

namespace ql {

// The wait cursor and a status text ("Working..." unless told) for as long as it lives.
class TQLPlayerBusy {
 public:
  explicit TQLPlayerBusy(const std::string& text = "Working...") { SysInfo().PushStatus(text); }
  TQLPlayerBusy(const TQLPlayerBusy&) = delete;
  TQLPlayerBusy& operator=(const TQLPlayerBusy&) = delete;
  ~TQLPlayerBusy() { SysInfo().PopStatus(); }

 private:
  TQLBusyCursor Cursor;
};

}  // namespace ql
