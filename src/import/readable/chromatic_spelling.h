#pragma once

namespace ql {

class TMusicStaff;

// Chromatic notes spelled by where the line goes: a note raised against the key that the
// line leaves downward is written as the lowered note above (G sharp falling to G becomes
// A flat), and one lowered against the key that the line leaves upward as the raised note
// below. Tied notes and chords keep their spelling, and a note tied on takes the spelling
// of the note it is tied from. The accidentals needed are set again.
void SpellChromaticByDirection(TMusicStaff& staff);

}  // namespace ql
