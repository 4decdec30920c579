#pragma once

#include <cstdint>

#include "streams/sizer_stream.h"

namespace ql {

// A growable memory stream made of fixed-size segments, so that growing never moves
// bytes already written (the MIDI file reader keeps whole tracks in these).
class TQLTSegRamStream : public TQLTSizerStream {
 public:
  explicit TQLTSegRamStream(uint16_t segmentSize);
  ~TQLTSegRamStream() override;

  void PutByte(uint8_t b) override;
  uint8_t GetByte() override;
  bool Seek(uint32_t pos) override;
  uint32_t Tell() override;
  void Reset() override;
  // Whole runs of a segment at a time; the same bytes and error as byte by byte.
  void Write(const void* buf, uint32_t n) override;
  uint32_t Read(void* buf, uint32_t n) override;

  uint32_t Capacity() const { return TotalCapacity; }
  uint32_t SegmentCount() const;

 private:
  struct Segment {
    Segment* Next;
    uint8_t Data[1];  // SegmentSize bytes follow the link
  };

  Segment* NewSegment();
  void FreeSegmentsAfter(Segment* segment);
  // The ready window is the rest of the current segment that holds data. It starts at
  // SegmentOffset, so what was taken from it is how far ReadyBegin has moved since.
  uint32_t TakenFromWindow() const;
  void OpenWindow();
  // Counts what was taken from the window into the position; every operation but the
  // window's own reads starts with it.
  void CloseWindow();

  uint16_t SegmentSize;
  uint32_t TotalCapacity = 0;
  Segment* FirstSegment = nullptr;
  Segment* CurrentSegment = nullptr;
  uint16_t SegmentOffset = 0;
};

}  // namespace ql
