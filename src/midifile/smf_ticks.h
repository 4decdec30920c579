#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "midirecords/song_ticks.h"

namespace ql {

// Converts a MIDI file's times, in its own ticks, to program ticks, rounded to the nearest
// as a MulDiv would, saturating at the largest time. A track's time only grows, mostly by
// less than a quarter at a time, and most events share the time of the one before: the
// quarters and the rest then follow from the last ones without dividing the whole time.
// A value type, so that a reader's loop can keep it in registers.
class TSMFTickConverter {
 public:
  // Later than this, a file time converts past the largest time at any division, so it is
  // taken as this: the products of the conversion then stay far inside 64 bits.
  static constexpr int64_t kFarFileTime = int64_t{1} << 40;

  // A division from 1 to 32767.
  void SetDivision(int division) {
    Division = division;
    const auto divisor = static_cast<uint64_t>(division);
    Reciprocal = ((uint64_t{1} << kReciprocalShift) + divisor - 1) / divisor;
    ConvertedFrom = -1;
  }

  // For the times of one track in turn; any time is right, but a falling one divides.
  // Without a branch on whether the time moved, or whether it passed a quarter: which way
  // those go follows the music, and a mispredicted branch costs more than the sums.
  int32_t At(int64_t fileTime) {
    const int64_t step = fileTime - ConvertedFrom;
    if (ConvertedFrom < 0 || step < 0 || step >= Division || fileTime > kFarFileTime) {
      const int64_t t = std::clamp<int64_t>(fileTime, 0, kFarFileTime);
      Quarters = t / Division;
      Within = t % Division;
    } else {
      Within += step;
      const bool nextQuarter = Within >= Division;
      Within -= nextQuarter ? Division : 0;
      Quarters += nextQuarter ? 1 : 0;
    }
    ConvertedFrom = fileTime;
    return Ticks(Quarters, Within);
  }

  int32_t Convert(int64_t fileTime) const {
    const int64_t t = std::clamp<int64_t>(fileTime, 0, kFarFileTime);
    return Ticks(t / Division, t % Division);
  }

 private:
  // With a shift of this many bits, the multiplication by the rounded-up reciprocal of the
  // division divides exactly every number the conversion divides: each is below 2^23 (the
  // ticks of less than a quarter at the largest division), and the reciprocal's error is
  // below the division, below 2^15.
  static constexpr int kReciprocalShift = 38;

  // The whole quarters convert exactly, so the rounding is that of the part of a quarter.
  int32_t Ticks(int64_t quarters, int64_t within) const {
    const auto part = static_cast<uint64_t>(within * kTicksPerQuarter + Division / 2);
    const auto partTicks = static_cast<int64_t>((part * Reciprocal) >> kReciprocalShift);
    const int64_t ticks = quarters * kTicksPerQuarter + partTicks;
    return static_cast<int32_t>(std::min<int64_t>(ticks, std::numeric_limits<int32_t>::max()));
  }

  int Division = kTicksPerQuarter;
  uint64_t Reciprocal = 0;
  int64_t ConvertedFrom = -1;  // no file time is negative
  int64_t Quarters = 0;        // of ConvertedFrom: divided by the division, and the rest
  int64_t Within = 0;
};

}  // namespace ql
