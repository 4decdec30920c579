#pragma once

// Staffs of plausible music for benchmarks, fuzz seeds and examples: signatures, notes,
// rests, chords, bar lines and expressions in the proportions a real song has them.

#include <string>
#include <vector>

#include "song_writer.h"

namespace ql::test {

struct TMixOptions {
  // By default a tied note's tie runs on to wherever the next note at its pitch happens to
  // come, often lines later. With this, the note after a tied one repeats its pitch, as
  // written music has it.
  bool TiesEndOnNextNote = false;
};

// count item records (type codes included) as the given revision lays them out. The same
// seed and options give the same items.
std::vector<Bytes> MixedItems(int revision, int count, unsigned seed = 1, TMixOptions options = {});

// A song file of `staffs` staffs (channels 0 up) of `items` mixed items each, held at the one
// tempo (in quarters a minute) by leaving out the mix's own tempo marks: a song whose length
// a test can choose, for playing and rendering in real processes.
void WriteSteadySong(const std::string& path, int staffs, int items, int tempo);

}  // namespace ql::test
