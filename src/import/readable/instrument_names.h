#pragma once

#include <string>

namespace ql {

// The General MIDI name of a program (0 to 127): "Acoustic Grand Piano" for 0.
const char* GeneralMidiName(int program);

// What a staff of a channel is called when its track gives no name: "Drums" on the
// percussion channel, else the name of its program (the first when there is none).
std::string InstrumentStaffName(int channel, int program);

}  // namespace ql
