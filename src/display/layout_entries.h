#pragma once

#include "display/score_layout.h"

namespace ql {

// Index of entry in the staff's line: one of the entries laid out so far, or the one being
// filled right after them. -1 for an entry the line does not hold, which then has no
// neighbours to look at.
int EntryIndexInLine(const TStaffDrawInfo& info, const TLayoutEntry& entry);

// The item of an entry of the line, or null for the line start and for an index the staff
// does not have.
TNotatedItem* ItemOfEntry(const TStaffDrawInfo& info, const TLayoutEntry& entry);

}  // namespace ql
