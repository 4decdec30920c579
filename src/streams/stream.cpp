/*
 * Gives streams their shared behaviour: the basic operations fail by default, so a subclass
 * overrides what it supports, while block, number, string and formatted transfers are built on
 * PutByte, GetByte and Read. Numbers go low byte first. An error stays set until Rewind clears it,
 * and Reset and Fill go through Rewind here.
 */
#include "streams/stream.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ql {

void TQLTStream::SetError() {
  ErrorFlag = 1;
}

void TQLTStream::PutByte(uint8_t) {
  SetError();
}

uint8_t TQLTStream::GetByte() {
  SetError();
  return 0;
}

bool TQLTStream::Seek(uint32_t) {
  SetError();
  return false;
}

uint32_t TQLTStream::Tell() {
  SetError();
  return 0;
}

uint32_t TQLTStream::Size() {
  SetError();
  return 0;
}

void TQLTStream::Flush() {}

void TQLTStream::Rewind() {
  // The flag is cleared first, so a Seek that fails can set it again.
  ErrorFlag = 0;
  Seek(0);
}

void TQLTStream::Reset() {
  Rewind();
}

void TQLTStream::Fill(uint32_t n) {
  Reset();
  for (uint32_t i = 0; i < n; ++i) PutByte(0);
  Rewind();
}

void TQLTStream::Write(const void* buf, uint32_t n) {
  const auto* bytes = static_cast<const uint8_t*>(buf);
  for (uint32_t i = 0; i < n; ++i) PutByte(bytes[i]);
}

uint32_t TQLTStream::Read(void* buf, uint32_t n) {
  auto* bytes = static_cast<uint8_t*>(buf);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t b = GetByte();
    if (ErrorFlag) return i;
    bytes[i] = b;
  }
  return n;
}

uint16_t TQLTStream::ReadInt16() {
  uint8_t b[2] = {0, 0};
  // TakeReady takes both bytes or none, so Read still starts at the right place when the window is
  // short. Bytes 0x34 0x12 give 0x1234.
  if (!TakeReady(b, 2)) Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TQLTStream::ReadInt32() {
  uint8_t b[4] = {0, 0, 0, 0};
  if (!TakeReady(b, 4)) Read(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void TQLTStream::ReadString(char* buf, std::size_t max) {
  std::size_t stored = 0;
  for (;;) {
    uint8_t byte;
    if (!TakeReady(&byte, 1)) byte = GetByte();
    const char c = static_cast<char>(byte);
    if (c == 0) break;  // a failing GetByte yields 0 and so ends the string
    // Written as stored + 1 < max because max - 1 would wrap when max is 0; with max 4, "abcdef"
    // is stored as "abc".
    if (stored + 1 < max) buf[stored++] = c;
  }
  if (max > 0) buf[stored] = 0;
}

void TQLTStream::WriteString(const char* s) {
  if (s)
    for (; *s; ++s) PutByte(static_cast<uint8_t>(*s));
  PutByte(0);
}

void TQLTStream::WriteInt16(uint16_t v) {
  PutByte(static_cast<uint8_t>(v & 0xFF));
  PutByte(static_cast<uint8_t>(v >> 8));
}

void TQLTStream::WriteInt32(uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) PutByte(static_cast<uint8_t>((v >> shift) & 0xFF));
}

void TQLTStream::Print(const char* format, ...) {
  // Text beyond 256 characters is cut off, counted before line feeds gain their carriage return.
  char text[257];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') PutByte('\r');
    PutByte(static_cast<uint8_t>(*p));
  }
}

void TQLTStream::CopyFrom(TQLTStream& source) {
  constexpr uint32_t kBlock = 32000;
  std::vector<uint8_t> block(kBlock);
  source.Rewind();
  for (;;) {
    uint32_t got = source.Read(block.data(), kBlock);
    Write(block.data(), got);
    // A short read marks the end: 70000 bytes arrive as 32000, 32000 and 6000.
    if (got < kBlock) break;
  }
}

}  // namespace ql
