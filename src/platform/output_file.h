#pragma once

// Where a command writes its result. "-" is standard output; a device or FIFO is written
// through as it is; a regular file, or the file a symbolic link leads to, is replaced only
// when the new one is complete: it is written beside the target, flushed to disk and
// renamed over it, so the name holds the old file or the whole new one, never part of
// either, and the link stays a link. A replaced file keeps its permission bits (and its owner
// and group where the system lets them be given); a new file's mode follows the umask. Should
// the program end before Commit (an error, or any signal that ends it), the temporary file is
// removed.

#include <cstddef>
#include <string>

namespace ql {

class TOutputFile {
 public:
  TOutputFile() = default;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();

  // False with Error() set when the output cannot be opened.
  bool Open(const std::string& path);
  int Fd() const { return Descriptor; }
  // Whether the output can seek, as a file can and a pipe cannot.
  bool Seekable() const;
  // Writes everything or sets Error().
  bool Write(const void* data, std::size_t size);
  // Puts the finished output in place; false with Error() set, and nothing changed.
  bool Commit();
  // The system's reason for the last failure, as strerror gives it.
  const std::string& Error() const { return Reason; }

 private:
  bool Fail(int error);
  void Discard();
  bool TakeModeOf(const std::string& replaced) const;

  int Descriptor = -1;
  bool OwnDescriptor = false;
  std::string Target;  // the regular file the temporary one replaces; empty for a stream
  std::string Temp;
  std::string Reason;
};

// Whether the name is standard output ("-") or a device or FIFO that exists: a stream whose
// name says nothing of the format wanted.
bool IsStreamOutput(const std::string& path);

// Whether both names lead to one file (same device and inode, links followed), so that
// writing the one destroys the other. False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace ql
