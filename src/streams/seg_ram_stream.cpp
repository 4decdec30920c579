/*
 * Stores bytes in a forward-linked chain of equal segments and reads them back, keeping the place
 * twice: as StreamPosition and as CurrentSegment with SegmentOffset. GetByte and Read leave a
 * ready window open from that place, which the base class drains without touching either count, so
 * operations that move or write close it first to bring both up to date. SegmentOffset may equal
 * SegmentSize: the step into the next segment waits until a byte is needed there.
 */
#include "streams/seg_ram_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ql {

// A size of 0 becomes 1, because segments without room would make Write add them forever.
TQLTSegRamStream::TQLTSegRamStream(uint16_t segmentSize)
    : SegmentSize(segmentSize == 0 ? 1 : segmentSize) {
  FirstSegment = NewSegment();
  CurrentSegment = FirstSegment;
}

TQLTSegRamStream::~TQLTSegRamStream() {
  FreeSegmentsAfter(FirstSegment);
  std::free(FirstSegment);
}

// The data bytes start uninitialised; reads stop at StreamLength, so they are not handed out
// before being written. The caller links the segment in.
TQLTSegRamStream::Segment* TQLTSegRamStream::NewSegment() {
  void* block = std::malloc(offsetof(Segment, Data) + SegmentSize);
  if (!block) throw std::bad_alloc();
  auto* segment = static_cast<Segment*>(block);
  segment->Next = nullptr;
  TotalCapacity += SegmentSize;
  return segment;
}

// Cuts the chain after the given segment, which itself stays. If CurrentSegment points into the
// freed part, the caller has to move it.
void TQLTSegRamStream::FreeSegmentsAfter(Segment* segment) {
  Segment* next = segment->Next;
  segment->Next = nullptr;
  while (next) {
    Segment* after = next->Next;
    std::free(next);
    TotalCapacity -= SegmentSize;
    next = after;
  }
}

uint32_t TQLTSegRamStream::SegmentCount() const {
  uint32_t count = 0;
  for (const Segment* s = FirstSegment; s; s = s->Next) ++count;
  return count;
}

uint32_t TQLTSegRamStream::TakenFromWindow() const {
  if (ReadyBegin == nullptr) return 0;
  return static_cast<uint32_t>(ReadyBegin - (CurrentSegment->Data + SegmentOffset));
}

// The MIDI file reader takes its bytes one at a time; a virtual call for each would cost
// more than the parsing.
void TQLTSegRamStream::OpenWindow() {
  const uint8_t* at = CurrentSegment->Data + SegmentOffset;
  ReadyBegin = at;
  // With segments of 4 and 6 bytes stored, the window at position 1 holds 3 bytes, and at position
  // 4, offset 0, it holds 2.
  ReadyEnd = at + std::min<uint32_t>(SegmentSize - SegmentOffset, StreamLength - StreamPosition);
}

void TQLTSegRamStream::CloseWindow() {
  // Measured before SegmentOffset changes, since the count starts from there.
  const uint32_t taken = TakenFromWindow();
  SegmentOffset = static_cast<uint16_t>(SegmentOffset + taken);
  StreamPosition += taken;
  ReadyBegin = nullptr;
  ReadyEnd = nullptr;
}

uint32_t TQLTSegRamStream::Tell() {
  return StreamPosition + TakenFromWindow();
}

void TQLTSegRamStream::PutByte(uint8_t b) {
  CloseWindow();
  if (SegmentOffset == SegmentSize) {
    if (!CurrentSegment->Next) CurrentSegment->Next = NewSegment();
    CurrentSegment = CurrentSegment->Next;
    SegmentOffset = 0;
  }
  CurrentSegment->Data[SegmentOffset++] = b;
  ++StreamPosition;
  if (StreamPosition > StreamLength) StreamLength = StreamPosition;
}

uint8_t TQLTSegRamStream::GetByte() {
  CloseWindow();
  if (StreamPosition >= StreamLength) {
    SetError();
    return 0;
  }
  if (SegmentOffset == SegmentSize) {
    if (!CurrentSegment->Next) {
      SetError();
      return 0;
    }
    CurrentSegment = CurrentSegment->Next;
    SegmentOffset = 0;
  }
  ++StreamPosition;
  const uint8_t b = CurrentSegment->Data[SegmentOffset++];
  OpenWindow();
  return b;
}

void TQLTSegRamStream::Write(const void* buf, uint32_t n) {
  CloseWindow();
  const auto* bytes = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    if (SegmentOffset == SegmentSize) {
      if (!CurrentSegment->Next) CurrentSegment->Next = NewSegment();
      CurrentSegment = CurrentSegment->Next;
      SegmentOffset = 0;
    }
    uint32_t run = static_cast<uint32_t>(SegmentSize - SegmentOffset);
    if (run > n) run = n;
    std::memcpy(CurrentSegment->Data + SegmentOffset, bytes, run);
    SegmentOffset = static_cast<uint16_t>(SegmentOffset + run);
    StreamPosition += run;
    if (StreamPosition > StreamLength) StreamLength = StreamPosition;
    bytes += run;
    n -= run;
  }
}

uint32_t TQLTSegRamStream::Read(void* buf, uint32_t n) {
  // A stream that has already failed hands out nothing, as the byte-wise read does.
  if (Failed()) return 0;
  CloseWindow();
  auto* bytes = static_cast<uint8_t*>(buf);
  uint32_t taken = 0;
  // With segments of 4 and 6 bytes stored, asking for 10 copies 4, then 2, then sets the error and
  // returns 6.
  while (taken < n) {
    if (StreamPosition >= StreamLength) {
      SetError();
      break;
    }
    if (SegmentOffset == SegmentSize) {
      CurrentSegment = CurrentSegment->Next;  // bytes lie beyond, so the segment exists
      SegmentOffset = 0;
    }
    uint32_t run = static_cast<uint32_t>(SegmentSize - SegmentOffset);
    if (run > n - taken) run = n - taken;
    if (run > StreamLength - StreamPosition) run = StreamLength - StreamPosition;
    std::memcpy(bytes + taken, CurrentSegment->Data + SegmentOffset, run);
    SegmentOffset = static_cast<uint16_t>(SegmentOffset + run);
    StreamPosition += run;
    taken += run;
  }
  if (!Failed()) OpenWindow();
  return taken;
}

// A position past the end is refused without setting the error, and the place stays as it was.
bool TQLTSegRamStream::Seek(uint32_t pos) {
  CloseWindow();
  if (pos > StreamLength) return false;
  // Segments are linked forward only, so a seek walks from the first one.
  CurrentSegment = FirstSegment;
  uint32_t left = pos;
  // The test is > and not >=, so position 8 with segments of 4 stops at offset 4 of the second; a
  // third may not exist yet.
  while (left > SegmentSize) {
    CurrentSegment = CurrentSegment->Next;
    left -= SegmentSize;
  }
  SegmentOffset = static_cast<uint16_t>(left);
  StreamPosition = pos;
  return true;
}

void TQLTSegRamStream::Reset() {
  CloseWindow();
  // Rewind clears the error and moves CurrentSegment back to the first segment before the others
  // are freed.
  Rewind();
  StreamLength = 0;
  FreeSegmentsAfter(FirstSegment);
  CurrentSegment = FirstSegment;
  SegmentOffset = 0;
}

}  // namespace ql
