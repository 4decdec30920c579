#pragma once

#include "display/draw_context.h"
#include "notation/item.h"  // TColorIndex: the names of the colour indexes

namespace ql {

inline constexpr int kStaffColorCount = 8;

// The application's eight display colours, each with its solid one-pixel pen; both score
// views share them. The player never changes them.
class TStaffColorHandles {
 public:
  TStaffColorHandles();

  static const char* const ColorNames[kStaffColorCount];
  static const TColorRef DefaultColors[kStaffColorCount];

  TColorRef Colors[kStaffColorCount];
  TPenDesc Pens[kStaffColorCount];
};

}  // namespace ql
