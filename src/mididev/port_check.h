#pragma once

#include <string>

namespace ql {

class TMidiManager;

// Why a performance would be silent: the engine library is not loaded, no output port is
// listed, or none of the listed ports opened (no SoundFont, no sound device, no ALSA
// sequencer). Empty when at least one port is open. Asked with the ports open.
std::string SilentPortsReason(const TMidiManager& manager);

}  // namespace ql
