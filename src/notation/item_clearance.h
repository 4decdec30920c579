#pragma once

namespace ql {

class TNotatedItem;

// The staff position a durational item reaches on one side, stems and marks included:
// side -1 above (the smallest position), +1 below. A note or chord is measured from its
// note on that side; toward its stem it reaches the stem's end, away from the stem the
// head and its articulation. Staff boundaries and slur heights both rest on it.
int ItemClearance(const TNotatedItem& item, int side);

}  // namespace ql
