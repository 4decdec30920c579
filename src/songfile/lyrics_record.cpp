/*
 * Reads a staff's lyrics: a line count, placement fields from revision 8 on, then each line as a
 * size, a length and its bytes. Damage is reported through the stream's failed state, not the
 * return value.
 */
#include "songfile/lyrics_record.h"

#include <algorithm>
#include <vector>

#include "songfile/read_context.h"
#include "songfile/record_io.h"

namespace ql {

namespace {

std::unique_ptr<TLyricText> ReadLine(TQLTStream& stream) {
  const int size = ReadSignedWord(stream);
  // An empty line is its size word alone, with no length after it, and still takes its place in
  // Lines.
  if (size == 0) return std::make_unique<TLyricText>();
  if (size < 0) {  // no line has a negative size: the record is damaged
    stream.SetError();
    return nullptr;
  }
  const int length = ReadSignedWord(stream);
  std::vector<uint8_t> image(static_cast<std::size_t>(size));
  if (stream.Read(image.data(), static_cast<uint32_t>(size)) != static_cast<uint32_t>(size))
    stream.SetError();
  if (stream.Failed()) return nullptr;
  return std::make_unique<TLyricText>(std::move(image), length);
}

}  // namespace

std::unique_ptr<TStaffLyrics> ReadLyricsRecord(TQLTStream& stream, TReadContext& context) {
  auto lyrics = std::make_unique<TStaffLyrics>();
  const int count = ReadSignedWord(stream);
  if (context.Revision >= 8) {
    lyrics->LyricPlacement = ReadSignedWord(stream);
    lyrics->LyricOffset = ReadSignedWord(stream);
  }
  const int lines = std::min(count, TStaffLyrics::kMaxLines);
  for (int i = 0; i < lines && !stream.Failed(); ++i) {
    std::unique_ptr<TLyricText> line = ReadLine(stream);
    if (line) lyrics->Lines.push_back(std::move(line));
  }
  // After a failure this still returns the lines read so far, so the caller must check the stream.
  return lyrics;
}

}  // namespace ql
