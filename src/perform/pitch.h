#pragma once

#include "notation/play_state.h"

namespace ql {

// The note name (0 A ... 6 G) of a staff position under the clef in force.
int NoteLetter(const TStaffPlayState& state, int position);

// The MIDI key a note at a staff position with an accidental sounds in the given state.
int MidiKey(const TStaffPlayState& state, int position, int accidental);

}  // namespace ql
