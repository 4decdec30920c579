#pragma once

#include <vector>

namespace ql {

class TMusicStaff;

// The clef reported for every item of a percussion staff: its neutral clef is none of the
// clef types a song file holds.
constexpr int kSoundingPercussionClef = 4;

// One item of a staff as it reads and sounds: where it starts, how long it lasts, the clef
// in force, and for notes and chords the keys they sound and where their heads sit.
struct TSoundingItem {
  int Type = 0;
  int Tick = 0;
  int Ticks = 0;
  int Clef = 0;
  bool Durational = false;  // notes, rests, chords and rest-chords
  int Code = 0;
  bool Dotted = false;
  bool Triplet = false;
  bool Grace = false;
  bool Pitched = false;  // notes and chords
  std::vector<int> Keys;
  std::vector<int> Positions;
  bool TieIn = false;   // for a chord: every note of it
  bool TieOut = false;  // for a chord: every note of it
};

// Every item of the staff between its boundary items, in order. The staff's derived flags
// (ties in, accidentals in force) are read as the last audit left them.
std::vector<TSoundingItem> SoundingItems(const TMusicStaff& staff);

}  // namespace ql
