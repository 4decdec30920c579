#include "songfile/zlib_in_stream.h"

#include <zlib.h>
#include <cstring>

namespace ql {

bool IsCompressed(TQLTStream& stream) {
  char signature[16];
  stream.Rewind();
  stream.ReadString(signature, sizeof signature);
  return std::strcmp(signature, "[QLZ]") == 0;
}

struct TQLTZLibInStream::Inflater {
  z_stream Stream{};
  bool Running = false;
};

TQLTZLibInStream::TQLTZLibInStream(TQLTStream* source, bool ownsSource)
    : InputBuffer(new uint8_t[kBufferSize]),
      OutputBuffer(new uint8_t[kBufferSize]),
      Zlib(new Inflater),
      Source(source),
      OwnsSource(ownsSource) {}

TQLTZLibInStream::~TQLTZLibInStream() {
  EndInflation();
  if (OwnsSource) delete Source;
}

void TQLTZLibInStream::EndInflation() {
  if (Zlib->Running) inflateEnd(&Zlib->Stream);
  Zlib->Running = false;
  State = kNotStarted;
  DeliveredCount = 0;
  ReadOffset = 0;
  OutputEnd = 0;
}

bool TQLTZLibInStream::Start() {
  if (!Source || !IsCompressed(*Source)) return false;
  Zlib->Stream = z_stream{};
  if (inflateInit(&Zlib->Stream) != Z_OK) {
    State = kBroken;
    return false;
  }
  Zlib->Running = true;
  Zlib->Stream.next_in = InputBuffer.get();
  Zlib->Stream.avail_in = 0;
  State = kInflating;
  ReadOffset = 0;
  OutputEnd = 0;
  return true;
}

bool TQLTZLibInStream::RefillOutput() {
  if (State == kNotStarted) Start();
  if (Failed() || State == kNotStarted) return false;
  for (;;) {
    if (ReadOffset != OutputEnd) return true;
    ReadOffset = 0;
    OutputEnd = 0;
    z_stream& z = Zlib->Stream;
    if (State == kInflating && z.avail_in == 0) {
      uint32_t got = Source->Read(InputBuffer.get(), kBufferSize);
      z.next_in = InputBuffer.get();
      z.avail_in = got;
      if (got == 0) State = kFinishing;
    }
    if (State == kInflating || State == kFinishing) {
      z.next_out = OutputBuffer.get();
      z.avail_out = kBufferSize;
      int result = inflate(&z, State == kInflating ? Z_PARTIAL_FLUSH : Z_FINISH);
      OutputEnd = kBufferSize - z.avail_out;
      // With Z_FINISH zlib answers Z_BUF_ERROR whenever output is still pending; that is
      // progress, not damage, and the next round takes the rest.
      const bool progressed = result == Z_OK || (result == Z_BUF_ERROR && OutputEnd > 0);
      if (result == Z_STREAM_END)
        State = kFinished;
      else if (!progressed)
        State = kBroken;
    }
    if (OutputEnd == 0 && State >= kFinished) return false;
  }
}

uint8_t TQLTZLibInStream::GetByte() {
  if (!RefillOutput()) {
    SetError();
    return 0;
  }
  ++DeliveredCount;
  return OutputBuffer[ReadOffset++];
}

uint32_t TQLTZLibInStream::Read(void* buf, uint32_t n) {
  auto* bytes = static_cast<uint8_t*>(buf);
  // Record readers ask for two bytes at a time; most of the time they are waiting.
  if (n <= OutputEnd - ReadOffset && !Failed()) {
    std::memcpy(bytes, OutputBuffer.get() + ReadOffset, n);
    ReadOffset += n;
    DeliveredCount += n;
    return n;
  }
  uint32_t taken = 0;
  // Copy whole runs of the output buffer: the record readers and CopyFrom read in
  // blocks, and a byte-at-a-time loop would cost more than the inflation itself.
  while (taken < n && RefillOutput()) {
    uint32_t run = OutputEnd - ReadOffset;
    if (run > n - taken) run = n - taken;
    std::memcpy(bytes + taken, OutputBuffer.get() + ReadOffset, run);
    ReadOffset += run;
    DeliveredCount += run;
    taken += run;
  }
  if (State == kBroken) SetError();
  return taken;
}

bool TQLTZLibInStream::Seek(uint32_t pos) {
  if (pos < DeliveredCount) EndInflation();
  while (DeliveredCount < pos) {
    GetByte();
    if (Failed()) return false;
  }
  return true;
}

void TQLTZLibInStream::PutByte(uint8_t) {
  SetError();
}

}  // namespace ql
