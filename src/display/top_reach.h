#pragma once

namespace ql {

struct TStaffDrawInfo;

// How many pixels above its middle line the marks of the view's top staff reach: its notes
// with their stems and slurs, its expressions, endings, bar numbers and repeat counts. The
// vertical layout gives the top row at least this much room so that nothing is cut off.
int TopMarkReach(const TStaffDrawInfo& info);

}  // namespace ql
