#include "midiengine/play_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ql::midiengine {

namespace {

// $XDG_RUNTIME_DIR is the user's own; /tmp is shared, so the fallback carries the user id and
// refuses to follow a link someone else planted there.
int OpenLockFile() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (runtime != nullptr && *runtime == '/' && access(runtime, W_OK) == 0)
    path = std::string(runtime) + "/qlmid32b.lock";
  else
    path = "/tmp/qlmid32b-" + std::to_string(getuid()) + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != getuid() || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

struct flock WholeFile(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

}  // namespace

bool TPlayLock::Acquire() {
  if (Fd >= 0) return true;
  Fd = OpenLockFile();
  if (Fd < 0) return true;
  struct flock range = WholeFile(F_WRLCK);
  if (fcntl(Fd, F_OFD_SETLK, &range) == 0) return true;
  close(Fd);
  Fd = -1;
  return false;
}

void TPlayLock::Release() {
  if (Fd < 0) return;
  close(Fd);  // closing the description drops its lock
  Fd = -1;
}

bool TPlayLock::AnyonePlaying() {
  const int fd = OpenLockFile();
  if (fd < 0) return false;
  struct flock range = WholeFile(F_WRLCK);
  const bool playing = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return playing;
}

}  // namespace ql::midiengine
