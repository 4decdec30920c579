#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ql {

// Tempo events count microseconds per quarter; a tempo mark counts quarters per minute.
constexpr int32_t kMicrosecondsPerMinute = 60000000;

// What byte 7's high nibble says the rest of the event is.
enum TMidiEventKind : int {
  kMidiChannelMessage = 0,
  kMidiTempo = 1,
  kMidiTimeSignature = 2,
  kMidiKeySignature = 3,
  kMidiPause = 4,
};

// A channel message's type: its status byte's high nibble minus 8.
enum TMidiMessageType : int {
  kMidiNoteOff = 0,
  kMidiNoteOn = 1,
  kMidiKeyPressure = 2,
  kMidiController = 3,
  kMidiProgramChange = 4,
  kMidiChannelPressure = 5,
  kMidiPitchBend = 6,
};

// Where an event goes among others of the same time: notes end, the pedal lifts, the
// rest applies, the pedal goes down, and only then do new notes start, so a repeated
// key is struck again rather than cut off and the pedal catches the new chord only.
enum TMidiSortRank : int {
  kRankNoteEnd = 0,
  kRankPedalUp = 1,
  kRankOther = 2,
  kRankPedalDown = 3,
  kRankNoteStart = 4,
};

constexpr int kSustainController = 64;
// The port is a nibble in the record, but only eight ports exist.
constexpr int kMidiPortMask = 0x07;
constexpr uint32_t kMaxTempoMicroseconds = 0xFFFFFF;

constexpr uint8_t MidiStatus(int type, int channel) {
  return static_cast<uint8_t>(0x80 + ((type & 0x07) << 4) + (channel & 0x0F));
}

// A channel message's rank by its status byte's high nibble and whether byte 6 is above
// 0, for each nibble in turn; the sustain pedal's rank hangs on more than that.
inline constexpr std::array<uint8_t, 32> kMidiRankByStatus = [] {
  std::array<uint8_t, 32> ranks{};
  ranks.fill(kRankOther);
  ranks[0x8 * 2] = ranks[0x8 * 2 + 1] = kRankNoteEnd;
  ranks[0x9 * 2] = kRankNoteEnd;  // a note on of velocity 0
  ranks[0x9 * 2 + 1] = kRankNoteStart;
  return ranks;
}();

// One timed event exactly as the engine reads it: the blocks are handed over as bytes,
// so the layout is fixed and little-endian.
struct TMidiEvent {
  int32_t Time = 0;                // ticks from the start of the song
  uint8_t Payload[3] = {0, 0, 0};  // bytes 4 to 6, by kind
  uint8_t KindPort = 0;            // kind in the high nibble, port in the low

  static constexpr TMidiEvent Message(int32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                                      int port = 0) {
    return TMidiEvent{time, {status, data1, data2}, static_cast<uint8_t>(port & kMidiPortMask)};
  }
  static constexpr TMidiEvent Tempo(int32_t time, uint32_t microsecondsPerQuarter) {
    const uint32_t us = microsecondsPerQuarter & kMaxTempoMicroseconds;
    return TMidiEvent{
        time,
        {static_cast<uint8_t>(us), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us >> 16)},
        static_cast<uint8_t>(kMidiTempo << 4)};
  }
  static constexpr TMidiEvent TimeSignature(int32_t time, uint8_t beats, uint8_t beatPower) {
    return TMidiEvent{time, {beats, beatPower, 0}, static_cast<uint8_t>(kMidiTimeSignature << 4)};
  }
  static constexpr TMidiEvent KeySignature(int32_t time, int sharps, bool minor) {
    const auto value = static_cast<uint16_t>(static_cast<int16_t>(sharps));
    return TMidiEvent{time,
                      {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(minor ? 1 : 0)},
                      static_cast<uint8_t>(kMidiKeySignature << 4)};
  }
  static constexpr TMidiEvent Pause(int32_t time, uint16_t value) {
    return TMidiEvent{time,
                      {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), 0},
                      static_cast<uint8_t>(kMidiPause << 4)};
  }

  constexpr int Kind() const { return KindPort >> 4; }
  constexpr int Port() const { return KindPort & 0x0F; }
  constexpr void SetPort(int port) {
    KindPort = static_cast<uint8_t>((KindPort & 0xF0) | (port & kMidiPortMask));
  }
  constexpr bool IsChannelMessage() const { return Kind() == kMidiChannelMessage; }

  // Channel messages.
  constexpr uint8_t Status() const { return Payload[0]; }
  constexpr uint8_t Data1() const { return Payload[1]; }
  constexpr uint8_t Data2() const { return Payload[2]; }
  // Negative when byte 4 is no status byte; 7 for system messages.
  constexpr int MessageType() const { return (Payload[0] >> 4) - 8; }
  constexpr int Channel() const { return Payload[0] & 0x0F; }
  constexpr bool IsNoteStart() const {
    return IsChannelMessage() && (Payload[0] & 0xF0) == 0x90 && Payload[2] > 0;
  }
  // A note on of velocity 0 ends its note, as a note off does.
  constexpr bool IsNoteEnd() const {
    return IsChannelMessage() &&
           ((Payload[0] & 0xF0) == 0x80 || ((Payload[0] & 0xF0) == 0x90 && Payload[2] == 0));
  }

  // The other kinds.
  constexpr uint32_t TempoMicroseconds() const {
    return Payload[0] | (static_cast<uint32_t>(Payload[1]) << 8) |
           (static_cast<uint32_t>(Payload[2]) << 16);
  }
  constexpr int KeySharps() const {
    return static_cast<int16_t>(static_cast<uint16_t>(Payload[0] | (Payload[1] << 8)));
  }
  constexpr bool KeyMinor() const { return Payload[2] == 1; }
  constexpr uint16_t PauseValue() const {
    return static_cast<uint16_t>(Payload[0] | (Payload[1] << 8));
  }

  friend constexpr bool operator==(const TMidiEvent&, const TMidiEvent&) = default;

  // Worked out for every comparison of a sort or merge, where note starts and ends follow
  // each other at random: so it is looked up rather than branched to.
  constexpr int SortRank() const {
    return IsChannelMessage() ? ChannelRank(Payload[0], Payload[1], Payload[2]) : kRankOther;
  }
  // The rank of a channel message from its bytes, for whoever has them at hand.
  static constexpr int ChannelRank(uint8_t status, uint8_t data1, uint8_t data2) {
    if ((status & 0xF0) == 0xB0 && data1 == kSustainController)
      return data2 > 64 ? kRankPedalDown : kRankPedalUp;
    return kMidiRankByStatus[(status >> 4) * 2 + (data2 > 0 ? 1 : 0)];
  }
};

static_assert(std::endian::native == std::endian::little,
              "events are handed to the engine as little-endian bytes");
static_assert(sizeof(TMidiEvent) == 8);
static_assert(alignof(TMidiEvent) == 4);
static_assert(offsetof(TMidiEvent, Time) == 0);
static_assert(offsetof(TMidiEvent, Payload) == 4);
static_assert(offsetof(TMidiEvent, KindPort) == 7);
static_assert(std::is_trivially_copyable_v<TMidiEvent>);
static_assert(std::is_standard_layout_v<TMidiEvent>);

// Time, then rank, as one number: event a sorts after event b exactly when its key is
// greater. Events of equal key keep the order in which they were added.
constexpr int64_t MidiSortKey(const TMidiEvent& e) {
  return static_cast<int64_t>(e.Time) * 8 + e.SortRank();
}

}  // namespace ql
