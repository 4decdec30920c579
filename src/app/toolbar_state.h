#pragma once

#include <array>
#include <cstdint>

namespace ql {

class TSysInfo;

// A toolbar's saved state: 10 bytes, little-endian, under "Toolbars" with the toolbar's
// name as the key.
struct TToolbarState {
  static constexpr uint16_t kHidden = 0x20;
  static constexpr uint16_t kInitialFlags = 0x2800;

  uint16_t Flags = kInitialFlags;
  int16_t X = 10;  // floating position, screen pixels
  int16_t Y = 10;
  uint16_t DockValue = 0;  // where it docks: a Qt::ToolBarArea
  uint8_t DockByte1 = 0;   // the line it docks in
  uint8_t DockByte2 = 1;   // 1 docked, 0 floating

  bool Hidden() const { return (Flags & kHidden) != 0; }
  void SetHidden(bool hidden) {
    Flags = static_cast<uint16_t>(hidden ? Flags | kHidden : Flags & ~kHidden);
  }

  std::array<uint8_t, 10> Bytes() const;
  static TToolbarState FromBytes(const std::array<uint8_t, 10>& bytes);

  // The stored state, or the built-in one when the value is missing or not 20 hexadecimal
  // digits; a floating position off the screen moves back to 10.
  static TToolbarState Read(TSysInfo& settings, const char* name, int screenWidth,
                            int screenHeight);
  void Write(TSysInfo& settings, const char* name) const;
};

}  // namespace ql
