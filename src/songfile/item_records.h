#pragma once

#include <memory>

#include "notation/item.h"
#include "songfile/stream.h"

namespace ql {

// Readers of the records that follow a type code, one per item class. A reader that
// returns none leaves the load to end as a damaged file.
std::unique_ptr<TNotatedItem> ReadBarLineRecord(TQLTStream& stream);

}  // namespace ql
