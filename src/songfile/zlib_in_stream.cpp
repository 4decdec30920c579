/*
 * Serves plain bytes from a zlib-compressed source through an input and an output buffer. Readers
 * take bytes from the ready window; when it is empty, the refill loop reads compressed input,
 * inflates it and opens a new window, starting the inflation on first use. The position is
 * computed from that window, so moving it also moves what Tell reports.
 */
#include "songfile/zlib_in_stream.h"

#include <zlib.h>
#include <cstring>

namespace ql {

bool IsCompressed(TQLTStream& stream) {
  char signature[16];
  stream.Rewind();
  stream.ReadString(signature, sizeof signature);
  return std::strcmp(signature, kCompressedSongSignature) == 0;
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
      OwnsSource(ownsSource) {
  SetWindow(0, 0);
}

TQLTZLibInStream::~TQLTZLibInStream() {
  EndInflation();
  if (OwnsSource) delete Source;
}

void TQLTZLibInStream::SetWindow(uint32_t offset, uint32_t end) {
  ReadyBegin = OutputBuffer.get() + offset;
  ReadyEnd = OutputBuffer.get() + end;
}

// Back in kNotStarted, the next refill rewinds the source and inflates from the beginning. The
// sticky error flag is left as it was.
void TQLTZLibInStream::EndInflation() {
  if (Zlib->Running) inflateEnd(&Zlib->Stream);
  Zlib->Running = false;
  State = kNotStarted;
  DeliveredBefore = 0;
  SetWindow(0, 0);
}

// A source without the signature leaves the state at kNotStarted, so the refill reports no data.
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
  SetWindow(0, 0);
  return true;
}

bool TQLTZLibInStream::RefillOutput() {
  if (State == kNotStarted) Start();
  if (Failed() || State == kNotStarted) return false;
  for (;;) {
    if (ReadyBegin != ReadyEnd) return true;
    // The used-up window's length must join the total before the window is emptied; the other
    // order would add 0 and lose the position.
    DeliveredBefore += OutputEnd();
    SetWindow(0, 0);
    z_stream& z = Zlib->Stream;
    if (State == kInflating && z.avail_in == 0) {
      uint32_t got = Source->Read(InputBuffer.get(), kBufferSize);
      z.next_in = InputBuffer.get();
      z.avail_in = got;
      if (got == 0) State = kFinishing;
    }
    uint32_t produced = 0;
    if (State == kInflating || State == kFinishing) {
      z.next_out = OutputBuffer.get();
      z.avail_out = kBufferSize;
      int result = inflate(&z, State == kInflating ? Z_PARTIAL_FLUSH : Z_FINISH);
      produced = kBufferSize - z.avail_out;
      SetWindow(0, produced);
      // With Z_FINISH zlib answers Z_BUF_ERROR whenever output is still pending; that is
      // progress, not damage, and the next round takes the rest.
      const bool progressed = result == Z_OK || (result == Z_BUF_ERROR && produced > 0);
      if (result == Z_STREAM_END)
        State = kFinished;
      else if (!progressed)
        State = kBroken;
    }
    // The last bytes can arrive together with Z_STREAM_END, so a round that produced something
    // goes round again and hands them out before the end is reported. The comparison covers
    // kBroken as well as kFinished.
    if (produced == 0 && State >= kFinished) return false;
  }
}

uint8_t TQLTZLibInStream::GetByte() {
  if (!RefillOutput()) {
    SetError();
    return 0;
  }
  return *ReadyBegin++;
}

uint32_t TQLTZLibInStream::Read(void* buf, uint32_t n) {
  auto* bytes = static_cast<uint8_t*>(buf);
  if (TakeReady(bytes, n)) return n;
  uint32_t taken = 0;
  while (taken < n && RefillOutput()) {
    uint32_t run = static_cast<uint32_t>(ReadyEnd - ReadyBegin);
    if (run > n - taken) run = n - taken;
    std::memcpy(bytes + taken, ReadyBegin, run);
    ReadyBegin += run;
    taken += run;
  }
  // A plain end of data only shortens the count; damaged data also raises the sticky flag.
  if (State == kBroken) SetError();
  return taken;
}

bool TQLTZLibInStream::EndsIntact() {
  while (RefillOutput()) ReadyBegin = ReadyEnd;
  return State == kFinished;
}

// Going from 9000 back to 100 drops the inflation, which sets the count to 0, and the loop then
// inflates 100 bytes again. A target past the end fails in GetByte and sets the error flag.
bool TQLTZLibInStream::Seek(uint32_t pos) {
  if (pos < DeliveredCount()) EndInflation();
  while (DeliveredCount() < pos) {
    GetByte();
    if (Failed()) return false;
  }
  return true;
}

void TQLTZLibInStream::PutByte(uint8_t) {
  SetError();
}

}  // namespace ql
