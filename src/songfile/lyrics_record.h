#pragma once

#include <memory>

#include "notation/lyrics.h"
#include "songfile/read_context.h"
#include "streams/stream.h"

namespace ql {

// Reads a staff's lyric lines as the context's format revision lays them out.
std::unique_ptr<TStaffLyrics> ReadLyricsRecord(TQLTStream& stream, TReadContext& context);

}  // namespace ql
