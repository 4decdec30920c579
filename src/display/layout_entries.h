#pragma once

#include "display/score_layout.h"

namespace ql {

// The item of an entry of the line, or null for the line start and for an index the staff
// does not have.
TNotatedItem* ItemOfEntry(const TStaffDrawInfo& info, const TLayoutEntry& entry);

}  // namespace ql
