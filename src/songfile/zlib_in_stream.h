#pragma once

#include <memory>

#include "streams/stream.h"

namespace ql {

constexpr char kCompressedSongSignature[] = "[QLZ]";

// True when the stream starts with the compressed-song signature "[QLZ]". Rewinds first
// and leaves the stream just after the signature's string.
bool IsCompressed(TQLTStream& stream);

// Inflates a compressed song file on the fly, a block at a time, so that the record
// readers see the plain bytes without the whole song ever being held in memory.
class TQLTZLibInStream : public TQLTStream {
 public:
  enum State { kNotStarted = 0, kInflating = 1, kFinishing = 2, kFinished = 3, kBroken = 4 };
  static constexpr uint32_t kBufferSize = 8192;
  // The inflated length is unknown until the end, so Size reports the largest a
  // 32-bit position can safely reach.
  static constexpr uint32_t kOpenSize = 2147483632u;

  TQLTZLibInStream(TQLTStream* source, bool ownsSource);
  ~TQLTZLibInStream() override;

  void PutByte(uint8_t b) override;
  uint8_t GetByte() override;
  bool Seek(uint32_t pos) override;
  uint32_t Tell() override { return DeliveredCount(); }
  uint32_t Size() override { return kOpenSize; }
  uint32_t Read(void* buf, uint32_t n) override;

  int InflateState() const { return State; }
  // Inflates and drops whatever the reader left unread, and answers whether the stream
  // came to its end marker with a good check value. The record readers stop at the last
  // record, before zlib has seen either, so a cut or altered file would otherwise pass.
  bool EndsIntact();

 private:
  struct Inflater;

  bool RefillOutput();
  bool Start();
  void EndInflation();

  // Bytes handed out since the start: those before the output buffer's first byte, and
  // those of the buffer up to the read position (the start of the ready window).
  uint32_t DeliveredCount() const { return DeliveredBefore + ReadOffset(); }
  uint32_t ReadOffset() const { return static_cast<uint32_t>(ReadyBegin - OutputBuffer.get()); }
  uint32_t OutputEnd() const { return static_cast<uint32_t>(ReadyEnd - OutputBuffer.get()); }
  void SetWindow(uint32_t offset, uint32_t end);

  int State = kNotStarted;
  uint32_t DeliveredBefore = 0;
  std::unique_ptr<uint8_t[]> InputBuffer;
  std::unique_ptr<uint8_t[]> OutputBuffer;
  std::unique_ptr<Inflater> Zlib;
  TQLTStream* Source;
  bool OwnsSource;
};

}  // namespace ql
