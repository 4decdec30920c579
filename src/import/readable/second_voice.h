#pragma once

namespace ql {

class TMusicStaff;

// A note held under moving notes is a second voice: where the lowest note of a chord is tied
// on through chords whose upper notes move, within one bar and to a length one note can
// show, it is written once at that length with its stem down, the moving notes above it
// with theirs up (C-F tied to C-G becomes a half-note C below the quarters F and G). It needs
// no rests of its own, as it sounds from the first chord to the last. Runs on a formatted
// staff whose clefs, stems and beams are set.
void WriteHeldNotesAsSecondVoice(TMusicStaff& staff);

}  // namespace ql
