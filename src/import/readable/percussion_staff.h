#pragma once

#include <cstdint>

namespace ql {

class TMusicStaff;

constexpr int kPercussionChannel = 9;

// The key whose note, in the treble clef without accidentals, sits where drum notation puts
// a General MIDI drum: bass drum in the bottom space, snare in the third, toms between,
// cymbals and hi-hat above the staff, the pedal hi-hat below it; the side stick
// shares the snare's space under a cross.
int PercussionLineKey(int drumKey);

// The head (THeadShape) of the drums that PercussionLineKey puts at a line key: crosses for
// cymbals and hi-hats (circled for the open hi-hat), plain heads for drums. Each line key
// stands for drums of one head only.
uint8_t PercussionLineHead(int lineKey);

// A converted drum staff as a percussion staff: every head on its line with no accidental,
// in its instrument's shape, in two voices (the hands' stems up, the feet's down), no key
// signature, and the staff marked as
// percussion so that it shows a neutral clef. Its clefs stay treble clefs, as which the
// lines read.
void MakePercussionStaff(TMusicStaff& staff);

}  // namespace ql
