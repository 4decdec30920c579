#include "platform/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

#include "platform/removal_on_signal.h"

namespace ql {

std::string MakeTempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = (dir && *dir) ? dir : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "qlcXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const mode_t previous = ::umask(077);
  const int fd = ::mkstemp(name.data());
  ::umask(previous);
  if (fd < 0) return {};
  ::close(fd);
  return name.data();
}

TTempFile::TTempFile() : Path(MakeTempFile()) {
  // A copy may be as large as the song: a Ctrl-C must not leave it behind.
  RemoveOnSignal(Path);
}

TTempFile::~TTempFile() {
  if (Path.empty()) return;
  ::unlink(Path.c_str());
  KeepOnSignal(Path);
}

}  // namespace ql
