#pragma once

namespace ql {

class TMusicStaff;

constexpr int kPercussionChannel = 9;

// The key whose note, in the treble clef without accidentals, sits where drum notation puts
// a General MIDI drum: bass drum in the bottom space, snare in the third, toms between,
// cymbals and hi-hat above the staff, the pedal hi-hat below it.
int PercussionLineKey(int drumKey);

// A converted drum staff as a percussion staff: every head on its line with no accidental
// and no key signature, in the treble clef the conversion gave it.
void MakePercussionStaff(TMusicStaff& staff);

}  // namespace ql
