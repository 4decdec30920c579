#pragma once

#include <memory>

#include "streams/stream.h"

namespace ql {

// Mode bits of TQLTFStream: bit 0 read, bit 1 write, bits 2-3 what others may do
// meanwhile. POSIX has no mandatory share modes, so the sharing bits are accepted and
// carry no further effect.
enum : unsigned {
  kStreamRead = 1,
  kStreamWrite = 2,
  kStreamShareRead = 4,
  kStreamShareWrite = 8,
};

class TQLTFStream : public TQLTStream {
 public:
  TQLTFStream(unsigned mode, const char* path);
  ~TQLTFStream() override;

  void PutByte(uint8_t b) override;
  uint8_t GetByte() override;
  bool Seek(uint32_t pos) override;
  uint32_t Tell() override;
  uint32_t Size() override;
  void Write(const void* buf, uint32_t n) override;
  uint32_t Read(void* buf, uint32_t n) override;

  bool IsOpen() const { return Handle >= 0; }

 private:
  // Reads go through a buffer: song readers take a byte or two at a time, and a system
  // call for each would make loading crawl. Writes go straight to the file.
  static constexpr uint32_t kReadAhead = 16384;

  bool FillBuffer();
  void DropBuffer();
  // The read position and the bytes held, both counted from Buffer[0]; the position is
  // the start of the ready window.
  uint32_t BufferPos() const {
    return Buffer ? static_cast<uint32_t>(ReadyBegin - Buffer.get()) : 0;
  }
  uint32_t BufferLength() const {
    return Buffer ? static_cast<uint32_t>(ReadyEnd - Buffer.get()) : 0;
  }
  void SetWindow(uint32_t pos, uint32_t length);

  int Handle = -1;
  std::unique_ptr<uint8_t[]> Buffer;
  uint32_t BufferStart = 0;  // file offset of Buffer[0]
};

}  // namespace ql
