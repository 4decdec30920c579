#pragma once

// Staffs of plausible music for benchmarks, fuzz seeds and examples: signatures, notes,
// rests, chords, bar lines and expressions in the proportions a real song has them.

#include <vector>

#include "song_writer.h"

namespace ql::test {

// count item records (type codes included) as the given revision lays them out. The same
// seed gives the same items.
std::vector<Bytes> MixedItems(int revision, int count, unsigned seed = 1);

}  // namespace ql::test
