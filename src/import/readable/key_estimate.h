#pragma once

#include <vector>

#include "import/readable/file_notes.h"

namespace ql {

struct TEstimatedKey {
  int Sharps = 0;  // of the key signature: sharps positive, flats negative
  bool Minor = false;
};

// The key whose Krumhansl-Kessler profile correlates best with how long each pitch class
// sounds in the parts (percussion left out). C major when nothing sounds.
TEstimatedKey EstimateKey(const std::vector<TFilePart>& parts);

}  // namespace ql
