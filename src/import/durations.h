#pragma once

#include <memory>
#include <vector>

#include "notation/item.h"
#include "notation/song_note.h"

namespace ql {

// A written length: a duration code, with or without a dot.
struct TDurationValue {
  int Ticks;
  int Code;
  bool Dotted;
};

// The lengths converted items are given, longest first: dotted whole down to sixty-fourth.
extern const TDurationValue kImportDurations[14];
constexpr int kShortestImportTicks = 12;

// The longest of those lengths not above ticks; null when ticks is below a sixty-fourth.
const TDurationValue* LargestDurationUpTo(int ticks);

// Ticks of a duration code, the code kept within whole to sixty-fourth.
int DurationCodeTicks(int code);

// Gives a note, rest or chord the length: its code and dot, no second dot, no triplet and
// no explicit rest length. A chord's notes all take it.
void SetItemDuration(TNotatedItem& item, const TDurationValue& value);

}  // namespace ql
