#pragma once

namespace ql {

struct TLayoutEntry;
struct TStaffDrawInfo;
struct TScoreDrawInfo;

// A line that starts after the beginning of its staff shows, at the view's left edge, the
// clef and key in force there, so that a reader who scrolls on bar by bar still knows the
// pitches. The header is drawn over the line's lead-in (the items before the view's first
// one) and moves none of the items.

// The header shows what is in force at the first item it leaves visible: a clef or key
// change in the lead-in that the header covers shows in the header, as the change itself
// is not drawn.

// The header also opens the staves as a line's start does, right of labels naming them:
// the labels, the braces of grand staffs and the opening bar line with an orchestral
// group's bracket stand before the clefs, so that a reader who scrolls on still knows
// whose staff is which.

// Lays out the view's header: CourtesyWidth, the labels and where the staves and the clefs
// start. The header shows when the line starts after the beginning of its staffs; its width
// is 0 otherwise, as such a line shows its own signatures and the margin its names.
void LayOutCourtesyHeader(TScoreDrawInfo& view);
// The room one staff's clef and key take: enough for what is in force at the line's start
// and after each change in its lead-in, whichever of them the header ends up showing.
int CourtesySignsWidth(const TStaffDrawInfo& info);
// Whether the entry at x is part of the lead-in the header at headerRight covers: the items
// before the line's first visible one that start under it, and anything that lies wholly
// under it. These are not drawn; a visible item that reaches under the header still shows,
// cut at its edge.
bool UnderCourtesyHeader(const TStaffDrawInfo& info, const TLayoutEntry& entry, int x,
                         int headerRight);
// Draws the staff's clef and key of the header whose left edge is at x, the line's start
// entry standing at lineX.
void DrawCourtesyHeader(TStaffDrawInfo& info, int x, int lineX);
// Draws what opens the staves in the header whose left edge is at x: the labels, the braces
// and each staff's opening bar line.
void DrawCourtesyFront(TScoreDrawInfo& view, int x, int y0);

}  // namespace ql
