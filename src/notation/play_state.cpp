#include "notation/play_state.h"

namespace ql {

void ResetPlayState(TStaffPlayState& state) {
  TStaffPlayState fresh;
  fresh.Channel = state.Channel;
  fresh.Port = state.Port;
  state = fresh;
}

}  // namespace ql
