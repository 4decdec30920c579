/*
 * Works out where a window opens and keeps its remembered state in the settings. Read turns stored
 * values into a TWindowSettings, dropping or clamping what is out of range, and Write stores them
 * under the same keys. PlaceSavedWindow fits a stored rectangle to the present screens; when it
 * gives none, FirstWindowRect can supply the place from a screen alone. The placing is plain
 * arithmetic on rectangles and asks nothing of the window system.
 */
#include "app/window_geometry.h"

#include <algorithm>
#include <climits>

#include "app/settings/sys_info.h"

namespace ql {

namespace {

constexpr char kSection[] = "Window";

// The least size a remembered window comes back at; larger than kLargestSide is no
// screen there is.
constexpr int kLeastWidth = 200;
constexpr int kLeastHeight = 150;
constexpr int kLargestSide = 32767;
// This much of the window on one screen lets a person reach its title bar and move it.
constexpr int kLeastVisibleWidth = 100;
constexpr int kLeastVisibleHeight = 50;

constexpr int kLeastSplit = 10;
constexpr int kMostSplit = 90;
// Toolbar layouts are a few hundred digits; far more is no value the program wrote.
constexpr std::size_t kLongestLayout = 8192;

struct TOverlap {
  int Width = 0;
  int Height = 0;
};

TOverlap OverlapOf(const TWindowRect& a, const TWindowRect& b) {
  // In 64 bits: a hand-edited position near the limits must not overflow.
  const long long left = std::max<long long>(a.X, b.X);
  const long long right = std::min<long long>(static_cast<long long>(a.X) + a.Width,
                                              static_cast<long long>(b.X) + b.Width);
  const long long top = std::max<long long>(a.Y, b.Y);
  const long long bottom = std::min<long long>(static_cast<long long>(a.Y) + a.Height,
                                               static_cast<long long>(b.Y) + b.Height);
  // Rectangles that only touch share no pixel: a right edge at 100 against a left edge at 100
  // counts as no overlap. Past this test each difference is at most a side of a, so the casts lose
  // nothing.
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

}  // namespace

TWindowRect FirstWindowRect(const TWindowRect& screen) {
  // A 1920 x 1080 screen at 0, 0 gives a 1536 x 864 window at 192, 108.
  const int width = screen.Width * 4 / 5, height = screen.Height * 4 / 5;
  return {screen.X + (screen.Width - width) / 2, screen.Y + (screen.Height - height) / 2, width,
          height};
}

std::optional<TWindowRect> PlaceSavedWindow(const TWindowRect& saved,
                                            const std::vector<TWindowRect>& screens) {
  if (saved.Width <= 0 || saved.Height <= 0 || saved.Width > kLargestSide ||
      saved.Height > kLargestSide)
    return std::nullopt;
  // A window shrunk to almost nothing comes back large enough to be used.
  const TWindowRect grown{saved.X, saved.Y, std::max(saved.Width, kLeastWidth),
                          std::max(saved.Height, kLeastHeight)};
  const TWindowRect* best = nullptr;
  long long bestArea = 0;
  for (const TWindowRect& screen : screens) {
    const TOverlap overlap = OverlapOf(grown, screen);
    // Both measures must hold on the same screen; a window showing 90 pixels of its width there is
    // passed over however tall it is.
    if (overlap.Width < kLeastVisibleWidth || overlap.Height < kLeastVisibleHeight) continue;
    const long long area = static_cast<long long>(overlap.Width) * overlap.Height;
    // A tie keeps the earlier screen, so the order of the list matters.
    if (area > bestArea) {
      bestArea = area;
      best = &screen;
    }
  }
  if (best == nullptr) return std::nullopt;
  TWindowRect placed = grown;
  // The size is cut before the position is clamped: std::clamp needs its lower bound no greater
  // than its upper one. A window 1200 wide at X 1000 on a 1920 screen at 0 keeps its width and
  // moves to X 720.
  placed.Width = std::min(grown.Width, best->Width);
  placed.Height = std::min(grown.Height, best->Height);
  placed.X = std::clamp(grown.X, best->X, best->X + best->Width - placed.Width);
  placed.Y = std::clamp(grown.Y, best->Y, best->Y + best->Height - placed.Height);
  return placed;
}

int ClampSplitPercent(int percent) {
  return std::clamp(percent, kLeastSplit, kMostSplit);
}

TWindowSettings TWindowSettings::Read(TSysInfo& settings) {
  TWindowSettings read;
  // INT_MIN stands for a missing number, since 0 and negative positions are valid.
  const auto number = [&](const char* key) { return settings.ReadInt(kSection, key, INT_MIN); };
  const int x = number("X"), y = number("Y"), width = number("Width"), height = number("Height");
  if (x != INT_MIN && y != INT_MIN && width != INT_MIN && height != INT_MIN)
    read.Geometry = TWindowRect{x, y, width, height};
  read.Maximized = settings.ReadInt(kSection, "Maximized", 0) != 0;
  read.SplitPercent = ClampSplitPercent(settings.ReadInt(kSection, "Split", kDefaultSplit));
  // A longer value arrives cut to 8192 characters, a length the size test below refuses, so a cut
  // layout is not taken for a whole one.
  std::string layout = settings.ReadString(kSection, "ToolbarLayout", "", kLongestLayout + 1);
  const bool hex =
      layout.size() % 2 == 0 && layout.size() < kLongestLayout &&
      std::all_of(layout.begin(), layout.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      });
  if (hex) read.ToolbarLayout = std::move(layout);
  return read;
}

void TWindowSettings::Write(TSysInfo& settings) const {
  // Without a geometry the four stored numbers stay as they were.
  if (Geometry) {
    settings.WriteInt(kSection, "X", Geometry->X);
    settings.WriteInt(kSection, "Y", Geometry->Y);
    settings.WriteInt(kSection, "Width", Geometry->Width);
    settings.WriteInt(kSection, "Height", Geometry->Height);
  }
  settings.WriteInt(kSection, "Maximized", Maximized ? 1 : 0);
  settings.WriteInt(kSection, "Split", ClampSplitPercent(SplitPercent));
  if (ToolbarLayout.empty())
    settings.WriteString(kSection, "ToolbarLayout", std::nullopt);
  else
    settings.WriteString(kSection, "ToolbarLayout", ToolbarLayout);
}

}  // namespace ql
