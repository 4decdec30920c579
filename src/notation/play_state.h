#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace ql {

// The musical state of one staff while it is walked in play order, by the performer and
// by the audit alike. Each field holds the range its width gives.
struct TStaffPlayState {
  int32_t Time = 0;
  uint8_t Channel = 0;       // 4 bits
  uint8_t Port = 0;          // 4 bits
  uint8_t Clef = 0;          // 0 treble, 1 bass, 2 alto, 3 tenor
  int8_t Transposition = 0;  // -32 to 31
  uint8_t Velocity = 110;
  uint8_t TimeSigBeats = 4;      // 5 bits
  uint8_t TimeSigBeatPower = 2;  // 3 bits
  int8_t PerformanceStyle = 0;   // signed 6 bits
  bool RepeatsOff = false;
  bool Jumped = false;
  uint8_t OctaveShift = 0;  // 0 none, 1 octave up, 2 octave down
  uint16_t SweepRemaining = 0;
  uint8_t SweepTarget = 0;
  uint16_t LocalPass = 1;
  uint8_t MasterPass = 1;
  uint8_t MasterCount = 2;
  uint8_t GraceCount = 0;  // 4 bits
  // Sets of note names, bit 0 = A ... bit 6 = G.
  uint8_t KeySharps = 0;
  uint8_t KeyFlats = 0;
  uint8_t BarSharps = 0;
  uint8_t BarFlats = 0;
  uint8_t BarDoubleSharps = 0;
  uint8_t BarDoubleFlats = 0;

  // Ties waiting for their partner, by the staff position of the note they start at.
  // Positions outside the sets' range are never recorded.
  static constexpr int kLowestTiePosition = -48;
  static constexpr int kTiePositions = 96;
  std::bitset<kTiePositions> TiesUp;
  std::bitset<kTiePositions> TiesDown;
  // The keys the performance holds on through ties, by the position of the tie. A tie ends
  // the key that sounded, not the one its last note would sound by itself: an accidental
  // between the two notes changes the second one's key. A tie beyond the last place, or at
  // a position the tie sets cannot hold, ends with its own note.
  struct TTiedKey {
    int32_t Start = 0;  // when the key went on
    int8_t Position = 0;
    uint8_t Key = 0;
  };
  static constexpr int kMaxTiedKeys = 16;
  std::array<TTiedKey, kMaxTiedKeys> TiedKeys{};
  uint8_t TiedKeyCount = 0;
  // A slur started and not yet ended, and the way it bends.
  bool SlurOpen = false;
  bool SlurDown = false;
  // 1 while the audit walks: local repeats do not jump and the transposition is not applied.
  uint8_t CursorMode = 0;
  // Repeats taken so far. Bar lines can be arranged so that repeats undo each other's
  // counters for ever; past this many, no repeat is taken and play runs on to the end.
  static constexpr uint16_t kMaxRepeatJumps = 16384;
  uint16_t RepeatJumps = 0;
  // A repeat was due past that many and not taken: the staff did not play whole.
  bool RepeatRefused = false;

  int PassNumber() const { return LocalPass > MasterPass ? LocalPass : MasterPass; }

  static bool HoldsTie(const std::bitset<kTiePositions>& ties, int position) {
    const int bit = position - kLowestTiePosition;
    return bit >= 0 && bit < kTiePositions && ties.test(static_cast<std::size_t>(bit));
  }
  static void SetTie(std::bitset<kTiePositions>& ties, int position, bool on) {
    const int bit = position - kLowestTiePosition;
    if (bit >= 0 && bit < kTiePositions) ties.set(static_cast<std::size_t>(bit), on);
  }

  // Null when no tie at the position holds a key.
  const TTiedKey* FindTiedKey(int position) const;
  // Holds a key on for a tie at a position, or moves on the one held there; false when
  // it cannot be held.
  bool HoldTiedKey(int position, int key, int32_t start);
  void ReleaseTiedKey(int position);
};

// Puts every field back to its start value except the channel and the port, which
// belong to the staff being walked.
void ResetPlayState(TStaffPlayState& state);

}  // namespace ql
