#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ql {

// The byte stream every reader works on. Errors are sticky: a record reader reads a
// whole record and tests Failed() once, so the flag must survive later reads.
class TQLTStream {
 public:
  TQLTStream() = default;
  TQLTStream(const TQLTStream&) = delete;
  TQLTStream& operator=(const TQLTStream&) = delete;
  virtual ~TQLTStream() = default;

  virtual void SetError();
  virtual void PutByte(uint8_t b);
  virtual uint8_t GetByte();
  virtual bool Seek(uint32_t pos);
  virtual uint32_t Tell();
  virtual uint32_t Size();
  virtual void Flush();
  virtual void Rewind();
  virtual void Reset();
  virtual void Fill(uint32_t n);
  virtual void Write(const void* buf, uint32_t n);
  virtual uint32_t Read(void* buf, uint32_t n);

  int Failed() const { return ErrorFlag; }

  // Takes n bytes straight from the window a buffering stream keeps ready, without a
  // virtual call; false (and nothing taken) when the window is short or the stream failed.
  bool TakeReady(void* buf, uint32_t n) {
    if (ErrorFlag || static_cast<uint32_t>(ReadyEnd - ReadyBegin) < n) return false;
    std::memcpy(buf, ReadyBegin, n);
    ReadyBegin += n;
    return true;
  }

  // The window itself, for a reader that parses many bytes in place: empty when the
  // stream failed. Whatever it takes is passed over with SkipReady.
  const uint8_t* ReadyData() const { return ReadyBegin; }
  uint32_t ReadyCount() const {
    return ErrorFlag ? 0 : static_cast<uint32_t>(ReadyEnd - ReadyBegin);
  }
  // n at most ReadyCount().
  void SkipReady(uint32_t n) { ReadyBegin += n; }

  // Bytes missing at the end of the input count as 0; callers that need a signed value
  // cast the result.
  uint16_t ReadInt16();
  uint32_t ReadInt32();
  // Stores at most max-1 characters and a NUL into buf; the rest of the string up to
  // its NUL is consumed and dropped.
  void ReadString(char* buf, std::size_t max);
  void WriteString(const char* s);
  void WriteInt16(uint16_t v);
  void WriteInt32(uint32_t v);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void CopyFrom(TQLTStream& source);

 protected:
  int ErrorFlag = 0;
  // The bytes from the current position that a buffering stream already holds. Record
  // readers take a byte or two at a time, and the window spares them a virtual call each;
  // a stream that uses it counts ReadyBegin as its position.
  const uint8_t* ReadyBegin = nullptr;
  const uint8_t* ReadyEnd = nullptr;
};

}  // namespace ql
