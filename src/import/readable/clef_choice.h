#pragma once

namespace ql {

class TMusicStaff;

// Clefs by passage for a formatted staff: each bar, or each beat with a note on it, starts a
// stretch that may take the clef (treble or bass, and alto when the staff may take it) that
// keeps its notes nearest the staff. The clef changes only where the range moves for long
// enough that the change saves more ledger lines than it costs, never between tied heads,
// and a clef once written holds for a few beats. The notes move to stay the same pitches;
// stems and beams are set again.
void ChooseClefs(TMusicStaff& staff, bool altoAllowed, bool compoundBeats);

// Ledger lines a head at a staff position needs (0 the centre line, negative upward).
int LedgerLines(int position);

}  // namespace ql
