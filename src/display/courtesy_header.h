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

// The room the headers of the shown staffs take at the left edge: 0 when every line starts
// at the beginning of its staff, which shows its own clef and key.
int CourtesyHeaderWidth(const TScoreDrawInfo& view);
// The room one staff's header takes: enough for what is in force at the line's start and
// after each change in its lead-in, whichever of them the header ends up showing.
int CourtesyHeaderWidth(const TStaffDrawInfo& info);
// Whether the entry at x is part of the lead-in the header at headerRight covers: the items
// before the line's first visible one that start under it, and anything that lies wholly
// under it. These are not drawn; a visible item that reaches under the header still shows,
// cut at its edge.
bool UnderCourtesyHeader(const TStaffDrawInfo& info, const TLayoutEntry& entry, int x,
                         int headerRight);
// Draws the staff's header with its left edge at x, the line's start entry standing at
// lineX.
void DrawCourtesyHeader(TStaffDrawInfo& info, int x, int lineX);

}  // namespace ql
