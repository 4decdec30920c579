#pragma once

// Where the ties of a note meet their partners on the laid-out line.

#include "display/score_layout.h"

namespace ql {

// The start of the tie ending at the note at position of the entry's item. When the tie's
// origin stands on the line it draws the tie itself; otherwise Distance is how far left of
// the head the tie begins: back to where the line's music starts or to the item where the
// search gave up, and never less than two head widths.
struct TTieOrigin {
  bool OnLine = false;
  int Distance = 0;
};
TTieOrigin FindTieOrigin(const TStaffDrawInfo& info, const TLayoutEntry& entry, int position);

// The end of the tie starting at the note at position of the entry's item: Length runs
// from the item's right edge to the partner's head when the partner stands on the line
// (OnLine), else to the item where the search gave up or to the end of the line.
struct TTieTarget {
  bool OnLine = false;
  int Length = 0;
};
TTieTarget FindTieTarget(const TStaffDrawInfo& info, const TLayoutEntry& entry, int position);

}  // namespace ql
