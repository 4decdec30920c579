#pragma once

#include <cstdint>
#include <string>

namespace ql {

// Whether the name leads to something that is neither a file nor a folder: a FIFO, a device
// or a socket, whose bytes can be read only once.
bool IsStreamInput(const std::string& path);

// A stream read once, to its end, into a private copy: every step of an open (judging the
// kind, reading, a repair) may then read the copy again, where opening the stream a second
// time would wait for ever once its writer has gone. The copy keeps the stream's file name in
// a private folder of its own under $TMPDIR, so that what goes by the name (the kind of file,
// the title) goes by it alike. Copy and folder go with the object, or with a signal that ends
// the program first.
class TStreamCopy {
 public:
  explicit TStreamCopy(const std::string& stream);
  TStreamCopy(const TStreamCopy&) = delete;
  TStreamCopy& operator=(const TStreamCopy&) = delete;
  ~TStreamCopy();

  // Empty when the stream could not be read whole (Error() says why).
  const std::string& path() const { return Path; }
  const std::string& Error() const { return Reason; }

  // More than any song or MIDI file holds: a stream without end (a device such as
  // /dev/zero) is refused once it has given this much.
  static constexpr std::uint64_t kLargestCopy = std::uint64_t{256} << 20;

 private:
  std::string Dir;
  std::string File;  // where the copy goes, made whole or not
  std::string Path;
  std::string Reason;
};

}  // namespace ql
