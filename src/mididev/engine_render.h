#pragma once

// The engine's offline renderer, reached through the library loaded at run time.

#include <span>
#include <string>

#include "perform/midi_event.h"

namespace ql {

// Renders the events into the sound file at path (its format by its extension); the
// reason on failure, including an engine library that cannot be loaded.
bool RenderThroughEngine(std::span<const TMidiEvent> events, const std::string& soundFont,
                         int sampleRate, const std::string& path, std::string& error);

}  // namespace ql
