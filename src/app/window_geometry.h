#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql {

class TSysInfo;

// A rectangle in screen pixels: a window's frame-less area or a screen's usable area.
struct TWindowRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TWindowRect&) const = default;
};

// The window of a first start: four fifths of the screen each way, in its middle.
TWindowRect FirstWindowRect(const TWindowRect& screen);

// Where a remembered window goes: on the screen it mostly covers, made to fit that screen
// whole, and no smaller than a usable window. None when it has no size, or shows too little
// of itself on every screen to be reached (a screen that has gone, a hand-edited value):
// the window then starts as on a first start.
std::optional<TWindowRect> PlaceSavedWindow(const TWindowRect& saved,
                                            const std::vector<TWindowRect>& screens);

// The window's own settings, in section "Window": where it was, whether maximised, the
// upper view's share of two views, and the layout of its toolbars (including a floating
// toolbar's place), which only the window system knows how to read.
struct TWindowSettings {
  static constexpr int kDefaultSplit = 50;

  std::optional<TWindowRect> Geometry;  // none until a window has closed once
  bool Maximized = false;
  int SplitPercent = kDefaultSplit;
  std::string ToolbarLayout;  // hexadecimal digits; empty when none was saved

  static TWindowSettings Read(TSysInfo& settings);
  void Write(TSysInfo& settings) const;
};

// The upper view's share of the split as a person may leave it: both views keep some room.
int ClampSplitPercent(int percent);

}  // namespace ql
