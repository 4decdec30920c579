/*
 * Converts a toolbar's state to and from a fixed 10-byte record kept in the settings. Bytes and
 * FromBytes must agree on the offset of each field, or stored states would be misread. Read also
 * adjusts flags and position, which FromBytes leaves as they are.
 */
#include "app/toolbar_state.h"

#include "app/settings/sys_info.h"

namespace ql {

std::array<uint8_t, 10> TToolbarState::Bytes() const {
  // The unsigned form splits negative coordinates cleanly: -2 becomes 0xFFFE, stored as FE FF.
  const auto x = static_cast<uint16_t>(X), y = static_cast<uint16_t>(Y);
  return {static_cast<uint8_t>(Flags & 0xFF),
          static_cast<uint8_t>(Flags >> 8),
          static_cast<uint8_t>(x & 0xFF),
          static_cast<uint8_t>(x >> 8),
          static_cast<uint8_t>(y & 0xFF),
          static_cast<uint8_t>(y >> 8),
          static_cast<uint8_t>(DockValue & 0xFF),
          static_cast<uint8_t>(DockValue >> 8),
          DockByte1,
          DockByte2};
}

TToolbarState TToolbarState::FromBytes(const std::array<uint8_t, 10>& b) {
  const auto word = [&](int i) {
    return static_cast<uint16_t>(b[static_cast<std::size_t>(i)] | b[static_cast<std::size_t>(i) + 1]
                                                                      << 8);
  };
  TToolbarState state;
  state.Flags = word(0);
  // The cast brings the sign back: FE FF reads as 65534 and becomes -2.
  state.X = static_cast<int16_t>(word(2));
  state.Y = static_cast<int16_t>(word(4));
  state.DockValue = word(6);
  state.DockByte1 = b[8];
  state.DockByte2 = b[9];
  return state;
}

TToolbarState TToolbarState::Read(TSysInfo& settings, const char* name, int screenWidth,
                                  int screenHeight) {
  const std::array<uint8_t, 10> builtIn = TToolbarState().Bytes();
  std::array<uint8_t, 10> bytes{};
  settings.ReadBinary("Toolbars", name, builtIn.data(), bytes.data(), 10);
  TToolbarState state = FromBytes(bytes);
  // The stored bits survive: 0x0020, hidden, becomes 0x2820.
  if (state.Flags < 0x1000) state.Flags |= kInitialFlags;
  // At least 10 pixels must fit: on a width of 1920, 1910 stays and 1911 goes back to 10.
  if (state.X < 0 || state.X + 10 > screenWidth) state.X = 10;
  if (state.Y < 0 || state.Y + 10 > screenHeight) state.Y = 10;
  return state;
}

void TToolbarState::Write(TSysInfo& settings, const char* name) const {
  const std::array<uint8_t, 10> bytes = Bytes();
  settings.WriteBinary("Toolbars", name, bytes.data(), 10);
}

}  // namespace ql
