/*
 * Loads and stores the player's options through the settings object, and works out pixel sizes for
 * the song's header lines. Heights are first taken from the screen, then cut down for the window's
 * client area, and a single line too wide for its space is cut down again by its width. The sizing
 * functions depend on their arguments alone.
 */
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
  Output.AudioDriver = settings.ReadString("Options", "AudioDriver", "", kSettingSize);
}

void TPlayerOptions::Write(TSysInfo& settings) const {
  settings.WriteInt("Options", "AutoPlay", AutoPlay ? 1 : 0);
  settings.WriteInt("Options", "AutoRepeat", AutoRepeat ? 1 : 0);
  settings.WriteInt("Options", "ReadableMidi", ReadableMidi ? 1 : 0);
  settings.WriteString("Options", "OutputDevice", Output.Device);
  settings.WriteString("Options", "SoundFont", Output.SoundFont);
  settings.WriteString("Options", "AudioDriver", Output.AudioDriver);
  settings.Flush();
}

THeaderHeights HeaderHeightsFor(int screenHeight) {
  // The products are cut toward zero, in whole pixels.
  const auto part = [&](double share, int least) {
    return std::max(static_cast<int>(screenHeight * share), least);
  };
  // A screen 1080 high gives 54, 27 and 19 (19.44 cut); one 400 high gives the least values 24, 14
  // and 10.
  return {part(0.05, 24), part(0.025, 14), part(0.018, 10)};
}

namespace {

constexpr double kRowScale = 1.3;
// Below these a line stops shrinking: smaller type is no longer read at a glance.
constexpr THeaderHeights kLeastHeights{12, 9, 8};

}  // namespace

int HeaderRowsHeight(const THeaderHeights& heights) {
  const auto row = [](int height) { return static_cast<int>(kRowScale * height); };
  return row(heights.Title) + row(heights.Author) + 2 * row(heights.Copyright) + 1;
}

THeaderHeights HeaderHeightsForWindow(const THeaderHeights& screenHeights, int clientHeight) {
  const int budget = std::max(clientHeight, 0) / 3;
  const int natural = HeaderRowsHeight(screenHeights);
  if (natural <= budget) return screenHeights;
  // Heights 24, 14 and 10 need 31 + 18 + 26 + 1 = 76 pixels. A client height of 150 allows 50, so
  // they become 15, 9 and 8. The least heights win over the budget: these rows still take 51.
  const double share = static_cast<double>(budget) / natural;
  const auto shrink = [&](int height, int least) {
    return std::min(height, std::max(static_cast<int>(height * share), least));
  };
  return {shrink(screenHeights.Title, kLeastHeights.Title),
          shrink(screenHeights.Author, kLeastHeights.Author),
          shrink(screenHeights.Copyright, kLeastHeights.Copyright)};
}

int FittedPixelSize(int pixelSize, int textWidth, int availableWidth) {
  if (textWidth <= availableWidth || textWidth <= 0 || pixelSize <= 1) return pixelSize;
  // Seven tenths, rounded up: 11 gives 8. For sizes above 1 this stays at or below pixelSize, as
  // clamp requires.
  const int least = std::max(1, (pixelSize * 7 + 9) / 10);
  // Widened so that the product cannot overflow an int. Size 20 for a text 300 wide in 200 gives
  // 13, which the floor of 14 then raises.
  const auto shrunk =
      static_cast<int>(static_cast<long long>(pixelSize) * std::max(availableWidth, 0) / textWidth);
  return std::clamp(shrunk, least, pixelSize);
}

}  // namespace ql
