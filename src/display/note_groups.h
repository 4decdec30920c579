#pragma once

#include "display/score_layout.h"
#include "notation/song_note.h"  // the group kinds: kGroupBeam, kGroupTriplet

namespace ql {

// Beams (with their stems) or a triplet mark of the group whose first member stands at
// entry first, drawn at x.
void DrawNoteGroup(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& first, int x, int kind);

// The slur through the item of entry at x; returns the index of the slur's last item so
// that the drawing pass does not draw it again.
int DrawSlur(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& entry, int x);

}  // namespace ql
