#pragma once

#include <map>
#include <vector>

#include "import/readable/file_notes.h"
#include "import/readable/rest_debris.h"

namespace ql {

// A passage is one 4/4 bar: the stretch over which one grid holds.
constexpr int kPassageTicks = 768;

// The grid of each passage that holds notes, by passage number: the coarsest of quarter,
// eighth, sixteenth and thirty-second on which nearly every onset lies within a quarter of
// a step (a third for percussion), without two onsets a quarter of a step apart or more
// falling on one point. Under a compound signature the grid is no coarser than a third of
// its dotted beat: a quarter grid there would end a dotted-quarter note inside the next beat.
using TPassageGrids = std::map<int, int>;
TPassageGrids ChoosePassageGrids(const std::vector<TFileNote>& notes, bool percussion,
                                 const TFileBeats& beats);

// That grid for one passage's distinct onsets, sorted.
int OnsetGrid(const std::vector<int>& onsets, bool percussion);

// The grid in force at a tick: its passage's, or the last one before it.
int GridAt(const TPassageGrids& grids, int tick);

// Moves every start and end onto the grid in force there, each note at least one step long.
// The notes end sorted by start, then key, with no key struck twice at one point.
void SnapToGrids(std::vector<TFileNote>& notes, const TPassageGrids& grids);

// Sorts notes by start, then key, and makes one key struck twice at one point one note, as
// long as the longer.
void SortAndJoin(std::vector<TFileNote>& notes);

// Lengths as one staff reads them (notes snapped, sorted): notes struck together that end
// within a step (and a third of their length) end together; no key sounds twice at once; a
// note that overlaps the next onset by half a step at most, or is let go before what is struck
// there ends, ends at that onset (legato playing), while one held through it keeps its
// length (a second voice). With percussion, lengths do not matter: a note lasts until the
// next onset, at most a quarter.
void EndOverlaps(std::vector<TFileNote>& notes, const TPassageGrids& grids, bool percussion);

}  // namespace ql
