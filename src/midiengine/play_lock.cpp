#include "midiengine/play_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ql::midiengine {

namespace {

// $XDG_RUNTIME_DIR is the user's own; /tmp is shared, so the fallback carries the user id.
std::string LockFilePath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/' && access(runtime, W_OK) == 0)
    return std::string(runtime) + "/qlmid32b.lock";
  return "/tmp/qlmid32b-" + std::to_string(getuid()) + ".lock";
}

// The lock file, refusing a link someone else planted in /tmp and anything that is not a
// file of this user's; -1 with the reason in why when it cannot be used.
int OpenLockFile(std::string& why) {
  const std::string path = LockFilePath();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::string problem;
  if (fd < 0) {
    problem = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
  } else {
    struct stat info {};
    if (fstat(fd, &info) != 0)
      problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
      problem = "it is not a regular file";
    else if (info.st_uid != getuid())
      problem = "it belongs to another user";
    if (!problem.empty()) close(fd);
  }
  if (problem.empty()) return fd;
  why = "The MIDI player's lock file " + path + " cannot be used: " + problem + ".";
  return -1;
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
  Reason.clear();
  Fd = OpenLockFile(Reason);
  if (Fd < 0) return false;
  struct flock range = WholeFile(F_WRLCK);
  if (fcntl(Fd, F_OFD_SETLK, &range) == 0) return true;
  if (errno != EAGAIN && errno != EACCES)
    Reason = std::string("The MIDI player's lock cannot be taken: ") + std::strerror(errno) + ".";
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
  std::string why;
  const int fd = OpenLockFile(why);
  if (fd < 0) return false;
  struct flock range = WholeFile(F_WRLCK);
  const bool playing = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return playing;
}

}  // namespace ql::midiengine
