/*
 * Walks the packed bytes of a lyric line one syllable record at a time. The cursor keeps a
 * record's offset and its number in step, so each move changes both. Reads go through ByteAt,
 * which gives 0 outside the buffer.
 */
#include "notation/lyrics.h"

#include <utility>

namespace ql {

TLyricText::TLyricText(std::vector<uint8_t> image, int textLength)
    : Buffer(std::move(image)), Capacity(static_cast<int>(Buffer.size())), Length(textLength) {
  // Capacity was taken before this growth, so the two added zeros stay outside it.
  Buffer.resize(Buffer.size() + 2, 0);
}

void TLyricCursor::AttachLine(const TLyricText* line, int n) {
  Line = line;
  Offset = 1;
  Number = 0;
  MoveToSyllable(n);
}

bool TLyricCursor::HasSyllable() const {
  return Line && Offset < Line->TextCapacity() && Line->ByteAt(Offset) != 0;
}

void TLyricCursor::NextSyllable() {
  if (!HasSyllable()) return;
  int at = Offset + 1;
  while (at < Line->TextCapacity() && Line->ByteAt(at) != 0) ++at;
  // For bytes 0, 1, 'l', 'a', 0, 45 the scan from offset 1 stops at 4, and the next record starts
  // at 5.
  Offset = at + 1;
  ++Number;
}

void TLyricCursor::PreviousSyllable() {
  if (!Line || Offset <= 1) return;
  // The byte before this record is the NUL ending the previous one; the NUL before that
  // (or byte 0) ends the record before it.
  int at = Offset - 2;
  while (at > 0 && Line->ByteAt(at) != 0) --at;
  Offset = at + 1;
  --Number;
}

void TLyricCursor::MoveToSyllable(int n) {
  while (Number < n && HasSyllable()) NextSyllable();
  while (Number > n && Offset > 1) PreviousSyllable();
}

std::string TLyricCursor::SyllableText() const {
  std::string text;
  if (!HasSyllable()) return text;
  for (int at = Offset + 1; at < Line->TextCapacity() && Line->ByteAt(at) != 0; ++at)
    text += static_cast<char>(Line->ByteAt(at));
  return text;
}

uint8_t TLyricCursor::SyllableSeparator() const {
  return HasSyllable() ? Line->ByteAt(Offset) : 0;
}

}  // namespace ql
