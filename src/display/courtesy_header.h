#pragma once

namespace ql {

struct TStaffDrawInfo;
struct TScoreDrawInfo;

// A line that starts after the beginning of its staff shows, at the view's left edge, the
// clef and key in force there, so that a reader who scrolls on bar by bar still knows the
// pitches. The header is drawn over the line's lead-in (the items before the view's first
// one) and moves none of the items.

// The room the headers of the shown staffs take at the left edge: 0 when every line starts
// at the beginning of its staff, which shows its own clef and key.
int CourtesyHeaderWidth(const TScoreDrawInfo& view);
// The room one staff's header takes.
int CourtesyHeaderWidth(const TStaffDrawInfo& info);
// Draws the staff's header with its left edge at x.
void DrawCourtesyHeader(TStaffDrawInfo& info, int x);

}  // namespace ql
