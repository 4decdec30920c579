#pragma once

#include <cstddef>
#include <cstdint>

#include "streams/stream.h"

namespace ql {

// Field readers for song-file records. The stream primitives pad a read cut short by the
// end of the input with zeros and, on a file, say nothing; a record that ends early is
// damaged, so these fail the stream instead.
inline uint16_t ReadWord(TQLTStream& stream) {
  uint8_t b[2] = {0, 0};
  if (!stream.TakeReady(b, 2) && stream.Read(b, 2) != 2) stream.SetError();
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline int ReadSignedWord(TQLTStream& stream) {
  return static_cast<int16_t>(ReadWord(stream));
}

inline uint8_t ReadByte(TQLTStream& stream) {
  return stream.GetByte();
}

inline int ReadSignedByte(TQLTStream& stream) {
  return static_cast<int8_t>(stream.GetByte());
}

template <std::size_t N>
void ReadText(TQLTStream& stream, char (&buf)[N]) {
  stream.ReadString(buf, N);
}

}  // namespace ql
