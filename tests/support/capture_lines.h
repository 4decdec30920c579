#pragma once

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

// One line of the capture device: when, where and what.
struct TCapturedMessage {
  long long Us;
  unsigned Port, Status, Data1, Data2;
};

inline std::vector<TCapturedMessage> ReadCaptureFile(const std::string& path) {
  std::vector<TCapturedMessage> lines;
  std::ifstream in(path);
  TCapturedMessage c{};
  while (in >> c.Us >> c.Port >> c.Status >> c.Data1 >> c.Data2) lines.push_back(c);
  return lines;
}

// The engine's capture device in place of the mapper, writing into a file of dir, with a play
// lock of its own: the lock is machine-wide, and tests running side by side must not see
// each other play. For the life of the object.
class TCaptureDevice {
 public:
  explicit TCaptureDevice(const std::string& dir) : File(dir + "/capture.txt") {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("QLMID_CAPTURE", File.c_str(), 1);
    setenv("QLMID_MAPPER", "Capture", 1);
  }
  ~TCaptureDevice() {
    unsetenv("QLMID_CAPTURE");
    unsetenv("QLMID_MAPPER");
  }
  TCaptureDevice(const TCaptureDevice&) = delete;
  TCaptureDevice& operator=(const TCaptureDevice&) = delete;

  std::vector<TCapturedMessage> Lines() const { return ReadCaptureFile(File); }

 private:
  std::string File;
};

// The (channel, key) pairs a device would still sound after these messages.
inline std::set<std::pair<unsigned, unsigned>> NotesLeftOn(
    const std::vector<TCapturedMessage>& lines) {
  std::set<std::pair<unsigned, unsigned>> on;
  for (const TCapturedMessage& c : lines) {
    const unsigned type = c.Status & 0xF0, channel = c.Status & 0x0F;
    if (type == 0x90 && c.Data2 > 0) on.insert({channel, c.Data1});
    if (type == 0x80 || (type == 0x90 && c.Data2 == 0)) on.erase({channel, c.Data1});
  }
  return on;
}

}  // namespace ql::test
