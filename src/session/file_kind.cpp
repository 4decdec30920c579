/*
 * The content is asked before the name: a song signature wins, then a MIDI header or file name,
 * and anything left is taken for a song file.
 */
#include "session/file_kind.h"

#include <array>
#include <cstdint>

#include "midifile/midi_file_open.h"
#include "songfile/song_reader.h"
#include "songfile/zlib_in_stream.h"
#include "streams/file_stream.h"

namespace ql {

namespace {

// A signature as the file stores it: the text and its NUL.
bool StartsWithSignature(std::string_view head, std::string_view signature) {
  // The strict comparison keeps the NUL's index inside head.
  return head.size() > signature.size() && head.starts_with(signature) &&
         head[signature.size()] == '\0';
}

}  // namespace

TFileKind FileKindOf(std::string_view head, std::string_view path) {
  if (StartsWithSignature(head, kSongSignature) ||
      StartsWithSignature(head, kCompressedSongSignature))
    return TFileKind::SongFile;
  if (StartsAsMidiFile(head) || IsMidiFileName(path)) return TFileKind::MidiFile;
  return TFileKind::SongFile;
}

TFileKind FileKindOf(const std::string& path) {
  std::array<char, kFileKindJudgedBytes> head{};
  uint32_t got = 0;
  TQLTFStream file(kStreamRead | kStreamShareRead, path.c_str());
  // A file that does not open leaves got at 0, so the name decides. Passing on only got bytes
  // keeps the array's zero filling from passing for a signature's NUL.
  if (file.IsOpen()) got = file.Read(reinterpret_cast<uint8_t*>(head.data()), kFileKindJudgedBytes);
  return FileKindOf(std::string_view(head.data(), got), path);
}

}  // namespace ql
