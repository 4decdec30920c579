#pragma once

#include <vector>

#include "import/import_instructions.h"

namespace ql {

class TMusicScore;
class TMusicStaff;
class TImportProgress;

// Makes a converted score read as notation. The first staff is the conductor: its time and
// key signatures go to every other staff, and it ends as the score's last staff. Stops
// early, leaving the score half done, when the person cancels; returns whether it finished.
bool FormatImportedScore(TMusicScore& score, const TImportInstructionList& instructions,
                         TImportProgress& progress);

// Formats one staff with the signatures of the conductor (which may be the staff itself).
bool FormatImportedStaff(TMusicStaff& staff, const TMusicStaff& conductor,
                         const TSMFImportInstructions& instruction, TImportProgress& progress);

// A formatted staff's boundaries from the extents of its items, with room above the first
// staff for the score's headings.
void SetImportedBoundaries(TMusicStaff& staff, bool first);

}  // namespace ql
