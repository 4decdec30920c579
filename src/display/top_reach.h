#pragma once

namespace ql {

struct TStaffDrawInfo;

// How many pixels above its middle line the marks of the view's top staff reach: its notes
// with their stems and slurs, its expressions, endings, bar numbers and repeat counts. The
// vertical layout gives the top row at least this much room so that nothing is cut off.
int TopMarkReach(const TStaffDrawInfo& info);

// How many pixels below its middle line the staff's labels reach where they move down clear
// of a slur's arc, or 0 when none does: what the last row leaves room for.
int LoweredLabelReach(const TStaffDrawInfo& info);

}  // namespace ql
