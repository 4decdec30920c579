#pragma once

#include <string>

namespace ql {

class TMusicStaff;

// How an instrument's staff takes its clefs.
enum class TClefRange {
  Free,              // treble or bass by passage, with the octave clefs for long passages
  FreeWithAlto,      // the same, and the alto clef (a viola's)
  TrebleOctaveDown,  // written an octave above it sounds, in the treble clef with the 8 below:
                     // guitars and tenor voices
  BassOctaveDown,    // the same in the bass clef: the bass guitar
};

// Clefs by passage for a formatted staff: each bar, or each beat with a note on it, starts a
// stretch that may take the clef (of those its range allows) that keeps its notes nearest the
// staff. The clef changes only where the range moves for long enough that the change saves
// more ledger lines than it costs, never between tied heads, and a clef once written holds
// for a few beats; an octave clef (the treble's with the 8 above, the bass's with the 8 below)
// costs more, for passages that stay far above or below for long. A change at a bar line is
// written before it, where the bar ends. Instruments written an octave off keep their one
// clef. The notes move to stay the same pitches; stems and beams are set again.
void ChooseClefs(TMusicStaff& staff, TClefRange range, bool compoundBeats);

// The clef range of an instrument: General MIDI program from 0 (none: -1) and the name its
// staff takes.
TClefRange InstrumentClefRange(int program, const std::string& name);

// Ledger lines a head at a staff position needs (0 the centre line, negative upward).
int LedgerLines(int position);

}  // namespace ql
