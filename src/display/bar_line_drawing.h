#pragma once

#include "display/score_layout.h"
#include "notation/bar_line.h"

namespace ql {

// The bar kind a bar line is drawn as where it stands: the opening bar line of a line
// follows the staff group, and a bar line right after another one leaves out the strokes
// that the other already drew.
int EffectiveBarKind(const TBarLineData& bar, const TStaffDrawInfo& info,
                     const TLayoutEntry& entry);

}  // namespace ql
