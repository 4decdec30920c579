#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midirecords/midi_event.h"

namespace ql {

// The song's time at its song positions, from its tempo changes and pauses as the engine
// plays them: 192 ticks a quarter, 120 quarters a minute until the song says otherwise.
class TSongTime {
 public:
  explicit TSongTime(std::span<const TMidiEvent> events);
  int64_t MicrosecondsAt(int ticks) const;

 private:
  struct TAnchor {
    int Tick = 0;
    int64_t Microseconds = 0;
    uint32_t Tempo = 0;
  };
  std::vector<TAnchor> Anchors;
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(int64_t microseconds);

}  // namespace ql
