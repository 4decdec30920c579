#pragma once

#include "display/score_layout.h"

namespace ql {

class TNtnGeneralExpression;

// An expression's label stands where its item puts it; these keep it off the marks drawn
// around it that it would otherwise run into: the arc of a slur over its note, and a bar
// line that runs on through the space between joined staffs.

// Half the cell of a staff text font, with a little to spare: a text centred on a position
// reaches this far above and below it. Without a font, of the tallest one.
int TextHalfHeight(const TMusicFonts& painter, int font);
int TextHalfHeight(const TMusicFonts& painter);
// How far the signs of labels rise above their position: none is taller than three spaces
// (the small tempo notes, lifted by two thirds of a space, with their stems).
int SignHeight(const TMusicFonts& painter);

// Pixels a label reaches above and below the position it stands on, in its own font.
struct TLabelReach {
  int Above = 0;
  int Below = 0;
};
TLabelReach LabelReach(const TMusicFonts& painter, const TNtnGeneralExpression& expression);

// The x a label `width` wide, meant to start at x, starts at so that it does not cross a
// bar line of the line where that line joins staffs: shifted before the line or started
// after it, whichever moves it less (after it when before would leave the line). entryX is
// the x of the expression's own entry.
int LabelXOffJoiningBars(const TStaffDrawInfo& info, const TLayoutEntry& entry, int entryX, int x,
                         int width, int position, TLabelReach reach);

// The position the label from x to x + width stands on so as to keep off the arc of a slur
// through the note the label stands at: beyond the arc when the label is on the slur's side
// of the notes, otherwise on the notes' side of it.
int LabelPositionOffSlurs(const TStaffDrawInfo& info, const TLayoutEntry& entry, int entryX, int x,
                          int width, int position, TLabelReach reach);

// Where a label meant to stand at x on position stands so that its ink keeps a quarter
// space clear of the ink of the notes around it (heads, stems, flags, ledger lines): moved
// away from the notes it meets, the way it stands from them, and then, where that brings it
// against a label drawn before it on the line, on past that label's end. The label's box
// is kept for the labels after it.
struct TLabelPlace {
  int X = 0;
  int Position = 0;
};
TLabelPlace LabelPlaceOffNotes(TStaffDrawInfo& info, const TLayoutEntry& entry, int entryX,
                               const TNtnGeneralExpression& expression, TLabelPlace place);

// The highest and the lowest position LabelPositionOffSlurs can give the label of the
// expression at index, standing at position, on any line: what the room above and below a
// staff must allow for.
struct TLabelRange {
  int Highest = 0;
  int Lowest = 0;
};
TLabelRange LabelPositionRange(const TMusicFonts& painter, TMusicStaff* staff, int index,
                               int position, TLabelReach reach, int voiceSide);

}  // namespace ql
