#pragma once

#include <vector>

#include "import/import_instructions.h"
#include "import/readable/file_meters.h"
#include "import/readable/file_notes.h"
#include "import/readable/onset_grid.h"

namespace ql {

// The spans of a part (notes sorted by start, as played) whose onsets lie on thirds: a
// half note's, a beat's or an eighth's, each tried in that order where no longer one holds.
// A beat counts when every onset in it lies near one of its thirds, closer than to any
// sixteenth, and its middle third is struck; a beat struck only on its first and last
// thirds counts beside such a beat. Elsewhere that long-short pair is swing and is moved
// in place to the straight eighths a reader expects.
TTripletSpans ReadTripletSpans(std::vector<TFileNote>& notes, const TFileMeters& meters);

// The ticks of the spans that onsets (sorted, distinct) would be read as triplets in.
long long TripletTicks(const std::vector<int>& onsets, const TFileMeters& meters);

// SnapToGrids, with every start and end inside a span moved to its nearest third instead.
void SnapWithTriplets(std::vector<TFileNote>& notes, const TPassageGrids& grids,
                      const TTripletSpans& spans);

// After the lengths are settled: an end inside a span that lies off its thirds goes to the
// nearest one, an end elsewhere off the finest grid goes to the grid in force there; none
// runs into the next note of its key. Notes sorted by start, then key.
void FitEndsToTriplets(std::vector<TFileNote>& notes, const TPassageGrids& grids,
                       const TTripletSpans& spans);

// The tick the exact conversion is handed for a tick of the file: inside a span, its thirds
// stand at its first, second and third quarter, so that the notes keep their order on the
// finest grid until the formatting gives them their triplet lengths back.
int StandInTick(int tick, const TTripletSpans& spans);

}  // namespace ql
