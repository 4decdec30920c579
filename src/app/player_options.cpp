#include "app/player_options.h"

#include <algorithm>

#include "app/settings/sys_info.h"

namespace ql {

namespace {

// Long enough for any path the system takes.
constexpr std::size_t kSettingSize = 4096;

}  // namespace

void TPlayerOptions::Read(TSysInfo& settings) {
  AutoPlay = settings.ReadInt("Options", "AutoPlay", 0) != 0;
  AutoRepeat = settings.ReadInt("Options", "AutoRepeat", 0) != 0;
  ReadableMidi = settings.ReadInt("Options", "ReadableMidi", 0) != 0;
  Output.Device = settings.ReadString("Options", "OutputDevice", "", kSettingSize);
  Output.SoundFont = settings.ReadString("Options", "SoundFont", "", kSettingSize);
}

void TPlayerOptions::Write(TSysInfo& settings) const {
  settings.WriteInt("Options", "AutoPlay", AutoPlay ? 1 : 0);
  settings.WriteInt("Options", "AutoRepeat", AutoRepeat ? 1 : 0);
  settings.WriteInt("Options", "ReadableMidi", ReadableMidi ? 1 : 0);
  settings.WriteString("Options", "OutputDevice", Output.Device);
  settings.WriteString("Options", "SoundFont", Output.SoundFont);
  settings.Flush();
}

THeaderHeights HeaderHeightsFor(int screenHeight) {
  // The products are cut toward zero, in whole pixels.
  const auto part = [&](double share, int least) {
    return std::max(static_cast<int>(screenHeight * share), least);
  };
  return {part(0.05, 24), part(0.025, 14), part(0.018, 10)};
}

}  // namespace ql
