#pragma once

#include <string>

#include "notation/cursors.h"
#include "notation/lyrics.h"

namespace ql {

// The syllable of a lyric line that the item at the cursor sings: the n-th syllable for the
// n-th item that takes one. Empty when the item takes none or the line has run out.
std::string SyllableAt(const TStaffLyrics& lyrics, int line, const TRelNtnIdx& at);

}  // namespace ql
