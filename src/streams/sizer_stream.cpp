/*
 * Keeps a position and the furthest position reached but stores no bytes, so reads within that
 * length give 0 and reads past it set the error.
 */
#include "streams/sizer_stream.h"

namespace ql {

void TQLTSizerStream::PutByte(uint8_t) {
  ++StreamPosition;
  if (StreamPosition > StreamLength) StreamLength = StreamPosition;
}

uint8_t TQLTSizerStream::GetByte() {
  if (StreamPosition < StreamLength)
    ++StreamPosition;
  else
    SetError();
  return 0;
}

bool TQLTSizerStream::Seek(uint32_t pos) {
  if (pos > StreamLength) return false;
  StreamPosition = pos;
  return true;
}

void TQLTSizerStream::Reset() {
  Rewind();
  StreamLength = 0;
}

}  // namespace ql
