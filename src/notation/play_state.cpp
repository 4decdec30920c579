/*
 * Resets a staff's play state and keeps the small table of keys held on through ties. Entries fill
 * the front of TiedKeys without gaps, at most one for a position and in no fixed order. A pointer
 * from FindTiedKey may therefore show another key after a release.
 */
#include "notation/play_state.h"

namespace ql {

void ResetPlayState(TStaffPlayState& state) {
  TStaffPlayState fresh;
  fresh.Channel = state.Channel;
  fresh.Port = state.Port;
  state = fresh;
}

namespace {

int TiedKeyIndex(const TStaffPlayState& state, int position) {
  for (int i = 0; i < state.TiedKeyCount; ++i)
    if (state.TiedKeys[static_cast<std::size_t>(i)].Position == position) return i;
  return -1;
}

}  // namespace

const TStaffPlayState::TTiedKey* TStaffPlayState::FindTiedKey(int position) const {
  const int i = TiedKeyIndex(*this, position);
  return i < 0 ? nullptr : &TiedKeys[static_cast<std::size_t>(i)];
}

bool TStaffPlayState::HoldTiedKey(int position, int key, int32_t start) {
  // The accepted positions are -48 to 47, which fit the int8_t they are stored in.
  if (position < kLowestTiePosition || position >= kLowestTiePosition + kTiePositions) return false;
  int i = TiedKeyIndex(*this, position);
  if (i < 0) {
    if (TiedKeyCount == kMaxTiedKeys) return false;
    i = TiedKeyCount++;
  }
  TiedKeys[static_cast<std::size_t>(i)] = {start, static_cast<int8_t>(position),
                                           static_cast<uint8_t>(key & 0x7F)};
  return true;
}

void TStaffPlayState::ReleaseTiedKey(int position) {
  const int i = TiedKeyIndex(*this, position);
  // The last entry fills the gap: releasing the first of three moves the third into its place and
  // leaves a count of 2.
  if (i >= 0) TiedKeys[static_cast<std::size_t>(i)] = TiedKeys[--TiedKeyCount];
}

}  // namespace ql
