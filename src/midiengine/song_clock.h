#pragma once

#include <algorithm>
#include <cstdint>

#include "midirecords/midi_event.h"
#include "midirecords/song_ticks.h"

namespace ql::midiengine {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats a minute until the song says otherwise

// Maps song ticks to microseconds from the start of the performance. The live player and the
// offline renderer both walk the events through this one clock, so that they agree to the
// microsecond. A tempo event changes the rate from its tick on; a pause holds the clock at its
// tick for its value in quarter notes at the tempo in force.
class TSongClock {
 public:
  // When an event at this tick is due (ticks before the last tempo or pause count as at it).
  int64_t TimeOf(int32_t tick) const {
    const int64_t ticks = std::max<int64_t>(0, tick - AnchorTick);
    return AnchorUs + ticks * Tempo / kTicksPerQuarter;
  }
  // Takes an event into account once it is due.
  void Apply(const TMidiEvent& event) {
    if (event.Kind() == kMidiTempo) {
      Reanchor(event.Time, TimeOf(event.Time));
      Tempo = std::max<uint32_t>(1, event.TempoMicroseconds());
    } else if (event.Kind() == kMidiPause) {
      const int64_t due = TimeOf(event.Time);
      Reanchor(event.Time, due + static_cast<int64_t>(event.PauseValue()) * Tempo);
    }
  }
  // The song position at a moment: it stands still during a pause and never passes limit.
  int64_t TickAt(int64_t us, int64_t limit) const {
    if (us <= AnchorUs) return std::min(AnchorTick, limit);
    return std::min(AnchorTick + (us - AnchorUs) * kTicksPerQuarter / Tempo, limit);
  }
  uint32_t TempoNow() const { return Tempo; }

 private:
  void Reanchor(int32_t tick, int64_t us) {
    AnchorTick = std::max<int64_t>(AnchorTick, tick);
    AnchorUs = us;
  }
  int64_t AnchorTick = 0;
  int64_t AnchorUs = 0;
  uint32_t Tempo = kDefaultTempo;
};

// The packed form of a channel message: status, data bytes, then the port, little-endian.
constexpr uint32_t PackMessage(const TMidiEvent& event) {
  return event.Payload[0] | (static_cast<uint32_t>(event.Payload[1]) << 8) |
         (static_cast<uint32_t>(event.Payload[2]) << 16) |
         (static_cast<uint32_t>(event.Port()) << 24);
}

}  // namespace ql::midiengine
