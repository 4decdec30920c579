#pragma once

#include <optional>

#include "display/score_layout.h"
#include "notation/bar_line.h"

namespace ql {
class TMusicStaff;
}

namespace ql {

// The bar kind a bar line is drawn as where it stands: the opening bar line of a line
// follows the staff group, and a bar line right after another one leaves out the strokes
// that the other already drew.
int EffectiveBarKind(const TBarLineData& bar, const TStaffDrawInfo& info,
                     const TLayoutEntry& entry);

// The bar line that opens a line, or a later line's courtesy header, at x: it joins the
// whole group, with an orchestral group's bracket at its ends. A single staff needs no plain
// one, and its width is 0 then.
void DrawOpeningBarLine(TStaffDrawInfo& info, int x);
int OpeningBarLineWidth(const TStaffDrawInfo& info);
// Whether the opening bar line is an orchestral group's, the bracket's thick stroke.
bool OpeningBarLineBrackets(const TStaffDrawInfo& info);

// The number a bar line shows above itself at the entry, if any.
std::optional<int> ShownBarNumber(const TBarLineData& bar, const TStaffDrawInfo& info,
                                  const TLayoutEntry& entry);

// The staff positions a bar line's strokes run between: the staff's own lines, or on
// through the space to a staff it joins.
struct TBarStroke {
  int Top = -4;
  int Bottom = 4;
};
TBarStroke BarStroke(const TStaffDrawInfo& info, const TLayoutEntry& entry);

// The staff position a bar number stands on above the bar line at barIndex of staff: two
// and a quarter spaces above the middle line, raised above a repeat count that stands there
// and above the marks and notes on either side that reach higher.
int BarNumberPosition(const TMusicStaff& staff, int barIndex);

}  // namespace ql
