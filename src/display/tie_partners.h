#pragma once

// Where the ties of a note meet their partners on the laid-out line.

#include "display/score_layout.h"

namespace ql {

// The start of the tie ending at the note at position of the entry's item. When the tie's
// origin stands on the line it draws the tie itself; otherwise Distance is how far left of
// the head the tie begins: back to where the line's music starts or to the item where the
// search gave up, and never less than two head widths. From is the note the tie starts at
// when the search found it, on the line or before it: the tie curves as that note has it.
struct TTieOrigin {
  bool OnLine = false;
  int Distance = 0;
  const TMusicNote* From = nullptr;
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
