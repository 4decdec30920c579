#pragma once

namespace ql {

struct TStaffPlayState;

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

// The semitones an accidental raises a note by (negative for flats); none and a natural
// raise it by nothing.
int Alteration(int accidental);

}  // namespace ql
