#pragma once

#include <vector>

#include "import/readable/file_notes.h"
#include "import/readable/triplet_grid.h"

namespace ql {

// Passages played steadily ahead of or behind the bars (a track recorded late, a player
// drifting against the file's tempo) fit only a fine grid where they were played, and read
// as tied slivers. The notes of such a passage move together by its steady offset, well under
// a sixteenth, when that puts them on a coarser grid. Notes stay sorted by start, then key.
void ShiftOntoGrid(std::vector<TFileNote>& notes, bool percussion);

// The same for passages of triplets played steadily early or late: a few ticks off their
// thirds already read as sixteenths. Such a passage moves by its offset from the steps of
// its triplets when that lets more of it be read as triplets. Run before they are read.
void ShiftOntoTriplets(std::vector<TFileNote>& notes, const TFileMeters& meters);

}  // namespace ql
