#pragma once

#include <array>
#include <bitset>
#include <climits>

namespace ql {

struct TMidiEvent;

// A note whose note-off falls at the tick of its note-on is stored note-off first, as every
// end sorts before a start at one tick. Read in order, that note-off finds its key silent and
// is dropped, and the note-on after it would sound on to the key's next note-off, often bars
// later. So a note-off that finds its key silent on its channel, followed at the same tick by
// a note-on of that key, is that note's own: the note has no length, and no later note-off
// ends it. Both conversions read a note with no length as the shortest value they write.
class TZeroLengthNotes {
 public:
  TZeroLengthNotes();
  // Every event of one track, in order; true for a note start whose note has no length.
  bool Read(const TMidiEvent& event);

 private:
  static constexpr int kChannels = 16;
  static constexpr int kKeys = 128;
  static constexpr int kNone = INT_MIN;
  std::array<std::bitset<kKeys>, kChannels> Sounding;
  // The tick of the latest note-off that found its key silent, kNone for none.
  std::array<std::array<int, kKeys>, kChannels> SilentEnd;
};

}  // namespace ql
