#pragma once

// What the MIDI manager hands the engine library, block by block: a record of fixed layout,
// because the two are built apart and meet only through these bytes. Nothing here may grow a
// dependency on the rest of the program.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "midirecords/midi_event.h"

namespace ql {

constexpr int kMidiBlockEvents = 1024;

// One block as the engine takes it, without copying: a count and the events in order.
struct TSingleMidiBuf {
  int16_t Count = 0;
  int16_t Reserved = 0;
  TMidiEvent Events[kMidiBlockEvents];
};

static_assert(sizeof(TSingleMidiBuf) == 8196);
static_assert(offsetof(TSingleMidiBuf, Count) == 0);
static_assert(offsetof(TSingleMidiBuf, Reserved) == 2);
static_assert(offsetof(TSingleMidiBuf, Events) == 4);
static_assert(std::is_standard_layout_v<TSingleMidiBuf>);

}  // namespace ql
