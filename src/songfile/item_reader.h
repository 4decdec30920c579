#pragma once

#include <memory>

#include "notation/item.h"
#include "songfile/read_context.h"
#include "streams/stream.h"

namespace ql {

// Reads one item record: its type code, then the record of that type as the context's
// format revision lays it out. None when the code is unknown or the stream failed.
std::unique_ptr<TNotatedItem> ReadItem(TQLTStream& stream, TReadContext& context);

// The part every item record begins with.
void ReadItemCommon(TNotatedItem& item, TQLTStream& stream, TReadContext& context);

}  // namespace ql
