#pragma once

#include <cstdint>

#include "notation/item.h"

namespace ql {

enum TBarStyle : uint8_t {
  kBarSingle = 0,
  kBarDouble = 1,
  kBarSectionOpen = 2,
  kBarSectionClose = 3,
  kBarLocalRepeatOpen = 4,
  kBarLocalRepeatClose = 5,
  kBarMasterRepeatOpen = 6,
  kBarMasterRepeatClose = 7,
};

// Its model is inline here; the drawing slots (Draw, MeasureWidth) in
// display/bar_line_drawing.cpp; the performance slots (NextPlayIndex, UpdatePlayState) in
// perform/play_flow.cpp.
class TBarLineData : public TNotatedItem {
 public:
  explicit TBarLineData(uint8_t style = kBarSingle, uint8_t repeatCount = 1)
      : BarStyle(style), RepeatCount(repeatCount) {}

  int GetItemType() const override { return kBarLineItem; }
  int GetTopPosition() const override { return -4; }
  int GetBottomPosition() const override { return 4; }
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;
  void UpdatePlayState(TStaffPlayState& state) override;
  int NextPlayIndex(TStaffPlayState& state, const TMusicStaff& staff, int index) override;

  // Closing bars end a section or a repeat, opening bars begin one; each closer has
  // the one opener it returns to.
  bool IsClosingBar() const {
    return BarStyle == kBarSectionClose || BarStyle == kBarLocalRepeatClose ||
           BarStyle == kBarMasterRepeatClose;
  }
  bool IsOpeningBar() const {
    return BarStyle == kBarSectionOpen || BarStyle == kBarLocalRepeatOpen ||
           BarStyle == kBarMasterRepeatOpen;
  }
  // The style of the opener that matches this closer; -1 when the bar closes nothing.
  int MatchingOpener() const { return IsClosingBar() ? BarStyle - 1 : -1; }

  uint8_t BarStyle;          // 6 bits
  bool SystemBreak = false;  // carried from the file; nothing acts on it
  bool NotCounted = false;   // derived by the audit; bar numbering skips such a bar
  uint8_t RepeatCount;       // passes of a Local Repeat Close section
};

}  // namespace ql
