#include "streams/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace ql {

namespace {

int OpenFlags(unsigned mode) {
  const bool read = mode & kStreamRead;
  const bool write = mode & kStreamWrite;
  if (write && !read) return O_WRONLY | O_CREAT | O_TRUNC;
  if (write && read) return O_RDWR;
  return O_RDONLY;  // read, or no access bits at all
}

// Retry on signals: a Ctrl-C handler or a timer must not make a read look like the end.
ssize_t ReadRetrying(int fd, void* buf, size_t n) {
  ssize_t got;
  do got = ::read(fd, buf, n);
  while (got < 0 && errno == EINTR);
  return got;
}

ssize_t WriteRetrying(int fd, const void* buf, size_t n) {
  ssize_t put;
  do put = ::write(fd, buf, n);
  while (put < 0 && errno == EINTR);
  return put;
}

}  // namespace

TQLTFStream::TQLTFStream(unsigned mode, const char* path) {
  if (!path) return;
  Handle = ::open(path, OpenFlags(mode) | O_CLOEXEC, 0666);
  // POSIX lets a directory be opened for reading, and it then reports a size but every
  // read fails. Taken as a file it looks like an empty or damaged song, and the repair
  // would turn it into an empty one; it is a file that did not open.
  struct stat st {};
  if (Handle >= 0 && ::fstat(Handle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(Handle);
    Handle = -1;
  }
  if (Handle < 0) SetError();
}

TQLTFStream::~TQLTFStream() {
  if (Handle >= 0) ::close(Handle);
}

void TQLTFStream::SetWindow(uint32_t pos, uint32_t length) {
  if (!Buffer) return;
  ReadyBegin = Buffer.get() + pos;
  ReadyEnd = Buffer.get() + length;
}

bool TQLTFStream::FillBuffer() {
  if (Handle < 0) return false;
  BufferStart += BufferLength();
  if (!Buffer) Buffer = std::make_unique<uint8_t[]>(kReadAhead);
  SetWindow(0, 0);
  ssize_t got = ReadRetrying(Handle, Buffer.get(), kReadAhead);
  if (got <= 0) return false;
  SetWindow(0, static_cast<uint32_t>(got));
  return true;
}

// Puts the file offset back where the reader stands, so a write or seek starts there.
void TQLTFStream::DropBuffer() {
  if (BufferLength() == 0) return;
  const uint32_t logical = BufferStart + BufferPos();
  ::lseek(Handle, static_cast<off_t>(logical), SEEK_SET);
  BufferStart = logical;
  SetWindow(0, 0);
}

uint8_t TQLTFStream::GetByte() {
  if (BufferPos() == BufferLength() && !FillBuffer()) {
    SetError();
    return 0;
  }
  return *ReadyBegin++;
}

uint32_t TQLTFStream::Read(void* buf, uint32_t n) {
  auto* bytes = static_cast<uint8_t*>(buf);
  uint32_t taken = 0;
  while (taken < n) {
    if (BufferPos() == BufferLength() && !FillBuffer()) break;
    uint32_t run = BufferLength() - BufferPos();
    if (run > n - taken) run = n - taken;
    std::memcpy(bytes + taken, ReadyBegin, run);
    ReadyBegin += run;
    taken += run;
  }
  return taken;
}

void TQLTFStream::PutByte(uint8_t b) {
  if (Handle < 0) return SetError();
  DropBuffer();
  if (WriteRetrying(Handle, &b, 1) != 1)
    SetError();
  else
    ++BufferStart;
}

void TQLTFStream::Write(const void* buf, uint32_t n) {
  if (n == 0) return;
  if (Handle < 0) return SetError();
  DropBuffer();
  ssize_t put = WriteRetrying(Handle, buf, n);
  if (put > 0) BufferStart += static_cast<uint32_t>(put);
  if (put != static_cast<ssize_t>(n)) SetError();
}

bool TQLTFStream::Seek(uint32_t pos) {
  if (Handle >= 0 && pos >= BufferStart && pos <= BufferStart + BufferLength()) {
    SetWindow(pos - BufferStart, BufferLength());
    return true;
  }
  off_t at = Handle < 0 ? -1 : ::lseek(Handle, static_cast<off_t>(pos), SEEK_SET);
  SetWindow(0, 0);
  if (at != static_cast<off_t>(pos)) {
    SetError();
    return false;
  }
  BufferStart = pos;
  return true;
}

uint32_t TQLTFStream::Tell() {
  return Handle < 0 ? 0 : BufferStart + BufferPos();
}

uint32_t TQLTFStream::Size() {
  struct stat st {};
  if (Handle < 0 || ::fstat(Handle, &st) != 0) {
    SetError();
    return 0;
  }
  // Positions are 32-bit; a larger file reads as far as they reach.
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

}  // namespace ql
