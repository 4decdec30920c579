#pragma once

// The engine's offline renderer, reached through the library loaded at run time.

#include <functional>
#include <span>
#include <string>

#include "midiengine/audio_formats.h"
#include "midirecords/midi_event.h"

namespace ql {

// Renders the events as a sound file of the format onto the open descriptor; the reason on
// failure, including an engine library that cannot be loaded. progress, if set, is told the
// share done in thousandths as it grows.
bool RenderThroughEngine(std::span<const TMidiEvent> events, const std::string& soundFont,
                         int sampleRate, int fd, midiengine::TAudioFormat format,
                         std::string& error,
                         const std::function<void(int permille)>& progress = {});

}  // namespace ql
