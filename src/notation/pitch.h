#pragma once

// Pitch and spelling in one place, both ways: the MIDI key a note written on a staff sounds,
// and the staff position and accidental that write a MIDI key. Both read the clefs' letters
// and the letters' semitones from the same tables, so that a key spelled and read back is
// the key again.

#include "notation/play_state.h"

namespace ql {

// The note name (0 A ... 6 G) of a staff position under the clef in force.
int NoteLetter(const TStaffPlayState& state, int position);

// The MIDI key a note at a staff position with an accidental sounds in the given state.
int MidiKey(const TStaffPlayState& state, int position, int accidental);

// The semitones an accidental raises a note by (negative for flats); none and a natural
// raise it by nothing.
int Alteration(int accidental);

// The accidental of an alteration of -2 to 2 semitones (0: a natural).
int AccidentalOfAlteration(int alteration);

// The accidental a note of the letter without one of its own takes from the bar (a natural
// when the bar gives it none).
int AccidentalInForce(const TStaffPlayState& state, int letter);

// A key written on a staff: its position, its accidental and its letter (0 A ... 6 G).
struct TSpelledKey {
  int Position;
  int Accidental;
  int Letter;
};

// Where a clef puts its letters: the treble clef's base is 29.
int ClefBase(int clef);

// Spells a MIDI key with sharps or with flats under the clef of the given base: a black
// key takes the letter below it with a sharp, or the letter above it with a flat; a white
// key is a natural.
TSpelledKey SpellKey(int key, bool flats, int clefBase = 29);

// Spells a key the way the key signature in force writes it: with the key's direction
// (sharps for none), and in the keys of six and seven accidentals with the enharmonic
// letters those keys use (C flat, F flat, E sharp, B sharp). An octave clef moves the
// position by an octave.
TSpelledKey SpellKeyInKey(int key, const TStaffPlayState& state);

// The other way to write a raised or lowered note: a sharp as the flat of the letter above
// (a whole tone up), a flat as the sharp of the letter below; position and respelled are
// set to it. False, and nothing set, when there is none.
bool OtherSpelling(int letter, int accidental, int& position, int& respelled);

// Whether the accidental is the one the key signature in force gives the letter.
bool FromKeySignature(const TStaffPlayState& state, int letter, int accidental);

// Whether two notes of a chord are written other than in their usual interval (C to G
// sharp is a fifth, not the sixth C to A flat; G sharp and A flat are one note written two
// ways). Either may be the lower.
bool UnusualInterval(int key, int letter, int otherKey, int otherLetter);

}  // namespace ql
