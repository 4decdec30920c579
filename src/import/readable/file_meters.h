#pragma once

#include <vector>

#include "midirecords/song_ticks.h"

namespace ql {

class TSMFData;

// Where the file's bars fall, from one time signature to the next: only bars that beat in
// quarters or halves take triplets, read from quarter to quarter (none: 0).
struct TBarMeter {
  int Start = 0;
  int Quarters = 4;
  int Length = 4 * kTicksPerQuarter;  // of each bar, in ticks
};

// Where the beats fall as the file plays them: from each time signature at the tick the file
// gives it, before any note or signature moves onto a grid.
struct TPlayedMeter {
  int Start = 0;
  int Beat = 0;           // ticks
  bool Compound = false;  // 6/8, 9/8, 12/8 ...: the beat is dotted
};

// The file's meters, read once for every step that needs them. The bars, and the ticks where
// the conversion writes a time or key signature: a signature inside a span would part its
// triplets, so no span holds one. And the beats as played, for the steps that work on the
// notes before they are snapped: of signatures at one tick the last read holds, as it does
// for the exact conversion.
struct TFileMeters {
  std::vector<TBarMeter> Bars;
  std::vector<int> Signatures;       // sorted
  std::vector<TPlayedMeter> Played;  // by start, one at a tick
};
TFileMeters FileMeters(const TSMFData& data);

}  // namespace ql
