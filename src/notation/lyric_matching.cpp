/*
 * Uses the cursor's syllable count as the index into the chosen line, walking that line from its
 * start on every call.
 */
#include "notation/lyric_matching.h"

#include "notation/song_note.h"

namespace ql {

std::string SyllableAt(const TStaffLyrics& lyrics, int line, const TRelNtnIdx& at) {
  if (!at.Current || !at.Current->IsDurational()) return {};
  if (!static_cast<const TSongNote*>(at.Current)->TakesLyric()) return {};
  TLyricCursor cursor;
  cursor.AttachLine(lyrics.GetLine(line), at.SyllableCount);
  return cursor.SyllableText();
}

}  // namespace ql
