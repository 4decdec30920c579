#pragma once

#include "streams/stream.h"

namespace ql {

// Counts what would be written without storing it; also the position bookkeeping that
// the memory stream builds on.
class TQLTSizerStream : public TQLTStream {
 public:
  void PutByte(uint8_t b) override;
  uint8_t GetByte() override;
  bool Seek(uint32_t pos) override;
  uint32_t Tell() override { return StreamPosition; }
  uint32_t Size() override { return StreamLength; }
  void Reset() override;

 protected:
  uint32_t StreamLength = 0;  // high-water mark
  uint32_t StreamPosition = 0;
};

}  // namespace ql
