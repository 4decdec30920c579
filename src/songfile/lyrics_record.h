#pragma once

#include <memory>

#include "notation/lyrics.h"
#include "songfile/stream.h"

namespace ql {

// Reads a staff's lyric lines as the current format revision lays them out.
std::unique_ptr<TStaffLyrics> ReadLyricsRecord(TQLTStream& stream);

}  // namespace ql
