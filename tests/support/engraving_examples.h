#pragma once

// Example songs that between them use every item kind and every engraving case of the
// score display: both stem directions, chords with seconds and split stems, beams with
// partial beams, triplets, ties across bar lines, slurs, lyrics, a grand staff, an
// orchestral bracket, layered staffs, bar numbers and every bar-line style.

#include <string>
#include <vector>

#include "song_writer.h"

namespace ql::test {

struct TExampleSong {
  std::string FileName;
  TSongSpec Song;
};

std::vector<TExampleSong> EngravingExamples();

}  // namespace ql::test
