#pragma once

#include <vector>

#include "import/readable/file_notes.h"
#include "import/readable/triplet_grid.h"

namespace ql {

struct TEstimatedKey {
  int Sharps = 0;  // of the key signature: sharps positive, flats negative
  bool Minor = false;
};

// A key in force from a bar's start on.
struct TKeyChange {
  int Tick = 0;
  TEstimatedKey Key;
};

// A key signature the file gives, at the tick it gives it.
struct TFileKey {
  int Tick = 0;
  int Sharps = 0;
};

// The keys of the music, passage by passage (percussion left out). Each bar is weighed by
// the notes of the few bars around it against the Kostka-Payne profiles of every major and
// minor key, which tell a minor key from its relative major by the raised leading tone and
// from its parallel major by the third; the bass of the final chord counts for the key on
// that tonic in the closing bars. A key signature changes only where another one fits better
// for long enough to be worth a change, and never for fewer than eight bars. The first key
// stands at tick 0; C major when nothing sounds.
std::vector<TKeyChange> EstimateKeys(const std::vector<TFilePart>& parts,
                                     const TFileMeters& meters);

// Whether the music contradicts the file's own key signatures (a sequencer's C major at the
// start over music in E): over the bars that sound, eight at least, the key signature in
// force fits clearly worse on average than the best one.
bool ContradictsFileKeys(const std::vector<TFilePart>& parts, const TFileMeters& meters,
                         const std::vector<TFileKey>& fileKeys);

}  // namespace ql
