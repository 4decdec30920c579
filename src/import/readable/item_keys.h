#pragma once

#include <vector>

namespace ql {

class TMusicStaff;

// The MIDI keys each item of a staff sounds, by item index (empty for items without
// pitches), read with the staff's running clef, key and bar accidentals. Steps that respell
// or move notes read them all first: a moved note changes what the notes after it read.
std::vector<std::vector<int>> ItemKeys(TMusicStaff& staff);

}  // namespace ql
