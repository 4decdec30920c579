#pragma once

#include "display/score_layout.h"
#include "notation/song_note.h"  // the group kinds: kGroupBeam, kGroupTriplet

namespace ql {

// Beams (with their stems) or a triplet mark of the group whose first member stands at
// entry first, drawn at x.
void DrawNoteGroup(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& first, int x, int kind);

// The items a slur through the durational item at noteIndex joins, the staff position of
// its ends (clear of every item it passes on its side) and the side it bends to (> 0 up).
// Start is negative when the index holds no durational item.
struct TSlurSpan {
  int Start = -1;
  int End = -1;
  int Position = 0;
  int Direction = 1;
};
// voiceSide is the side the staff's voice takes in a row of layered staffs (VoiceSide): a
// slur whose direction the song leaves to the notes bends that way.
TSlurSpan SlurSpan(TMusicStaff* staff, int noteIndex, int voiceSide = 0);

// The side the voice of a staff layered with others takes: +1 for the upper layer, whose
// stems, slurs and ties go up, -1 for a lower layer, whose go down; 0 for a staff alone in
// its row, where each note's own stem decides.
int VoiceSide(const TStaffDrawInfo& info);
// Whether a single note's tie bends down: as the song says when it sets the direction, else
// toward the voice's side in a layered row, else as the notes derive it.
bool TieBendsDown(const TStaffDrawInfo& info, const TMusicNote& note, bool inChord);

// Where the slur through the item of entry at x runs: its first and last items, the x of
// its ends, the staff position of its ends and the side it bends to (> 0 up). Start is
// negative when the entry has no note.
struct TSlurShape {
  int Start = -1;
  int End = -1;
  int X1 = 0;
  int X2 = 0;
  int Position = 0;
  int Direction = 1;
};
TSlurShape SlurShape(const TStaffDrawInfo& info, const TLayoutEntry& entry, int x);

// The slur through the item of entry at x; returns the index of the slur's last item so
// that the drawing pass does not draw it again.
int DrawSlur(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& entry, int x);

}  // namespace ql
