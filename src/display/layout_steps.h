#pragma once

// Internal to display/: only the files of that folder, and their tests, include this header.

// The steps of the layout that the layout, alignment and drawing files share.

#include <cstdint>

#include "display/score_layout.h"

namespace ql {

class TNotatedItem;

// Widths are kept in 16 bits; wider figures are cut to the largest a width can hold.
int16_t ClampWidth(long width);

// The entry of the item the cursor stands on: kind, columns, number, visibility and width.
void FillEntry(const TStaffDrawInfo& info, TLayoutEntry& entry, const TNotatedItem& item,
               const TRelNtnIdx& cursor);

// Adds the spacing between kinds of items to the entry before newEntry.
void AddKindSpacing(TStaffDrawInfo& info, int newEntry);

// Widens the entries of the staff's line so that its lyric syllables fit.
void SpaceForLyrics(TStaffDrawInfo& info);

// A note entry that takes a lyric syllable (its number, from 1).
inline bool CarriesSyllable(const TLayoutEntry& entry) {
  return (entry.Kind == kEntryNote || entry.Kind == kEntryGrace) && entry.Number > 0;
}

// The staff position lyric line i of the staff is centred on.
int LyricLinePosition(const TStaffDrawInfo& info, int line);
// The lowest staff position the lyrics under the staff reach on any line (they move down
// under the notes of a layered row), or INT_MIN for a staff without lyrics below it.
int LowestLyricReach(const TStaffDrawInfo& info);

}  // namespace ql
