#pragma once

namespace ql {

class TMusicStaff;

// Chromatic notes spelled by where the line goes: a note raised against the key that the
// line leaves downward is written as the lowered note above (G sharp falling to G becomes
// A flat), and one lowered against the key that the line leaves upward as the raised note
// below. A note the direction leaves open (the line repeats it or ends on it) is written the
// way that shows fewer accidentals in its bar. Chords are spelled in their usual intervals
// (C E G sharp in sharps, never G sharp beside A flat), the key's spelling standing where the
// intervals do not decide; tied notes keep their spelling, and a note tied on takes the
// spelling of the note it is tied from. The accidentals needed are set again.
void SpellChromaticByDirection(TMusicStaff& staff);

}  // namespace ql
