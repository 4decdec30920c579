#include "platform/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base_name.h"
#include "platform/removal_on_signal.h"

namespace ql {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of symbolic links ends at, which need not exist yet; empty (errno set)
// for a loop.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return {};
    const std::string next(target, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  errno = ELOOP;
  return {};
}

}  // namespace

TOutputFile::~TOutputFile() {
  Discard();
}

bool TOutputFile::Fail(int error) {
  Reason = std::strerror(error);
  Discard();
  return false;
}

void TOutputFile::Discard() {
  if (OwnDescriptor && Descriptor >= 0) ::close(Descriptor);
  Descriptor = -1;
  OwnDescriptor = false;
  if (!Temp.empty()) {
    ::unlink(Temp.c_str());
    KeepOnSignal(Temp);
    Temp.clear();
  }
}

bool TOutputFile::Open(const std::string& path) {
  Discard();
  Target.clear();
  Reason.clear();
  if (path == "-") {
    Descriptor = STDOUT_FILENO;
    return true;
  }
  if (path.empty()) return Fail(ENOENT);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
    // A device or FIFO is the reader's: it is written to, never replaced or truncated.
    Descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (Descriptor < 0) return Fail(errno);
    OwnDescriptor = true;
    return true;
  }
  Target = FollowLinks(path);
  if (Target.empty()) return Fail(errno);
  const std::string base = BaseName(Target);
  if (base.empty()) return Fail(EISDIR);
  std::string temp = DirectoryOf(Target) + "/." + base + ".XXXXXX";
  // No signal may find the file made and not yet listed for removal.
  const sigset_t ending = EndingSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  const int error = errno;
  if (fd >= 0) RemoveOnSignal(temp);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) return Fail(error);
  Temp = temp;
  Descriptor = fd;
  OwnDescriptor = true;
  return TakeModeOf(Target) || Fail(errno);
}

// mkstemp makes the file private. A file it replaces keeps its owner and permissions, as
// writing into it would have kept them (a private file stays private); a new file gets what
// any new file would.
bool TOutputFile::TakeModeOf(const std::string& replaced) const {
  struct stat old {};
  if (::stat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Only the owner or root may give a file away; the group may change to any of one's own.
    // The owner first: a change of owner clears the permission bits it would make unsafe.
    if (::fchown(Descriptor, old.st_uid, old.st_gid) != 0)
      (void)!::fchown(Descriptor, static_cast<uid_t>(-1), old.st_gid);
    return ::fchmod(Descriptor, old.st_mode & 0777) == 0;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(Descriptor, 0666 & ~mask) == 0;
}

bool TOutputFile::Seekable() const {
  return Descriptor >= 0 && ::lseek(Descriptor, 0, SEEK_CUR) >= 0;
}

bool TOutputFile::Write(const void* data, std::size_t size) {
  if (Descriptor < 0) return Fail(EBADF);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(Descriptor, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : EIO);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TOutputFile::Commit() {
  if (Descriptor < 0) return Fail(EBADF);
  if (Temp.empty()) {
    // A stream is finished when its last write is; a full disk behind a redirection shows
    // at fsync, which a pipe or terminal does not support.
    if (::fsync(Descriptor) != 0 && errno != EINVAL && errno != EROFS) return Fail(errno);
    if (OwnDescriptor && ::close(Descriptor) != 0) {
      Descriptor = -1;
      return Fail(errno);
    }
    Descriptor = -1;
    OwnDescriptor = false;
    return true;
  }
  if (::fsync(Descriptor) != 0) return Fail(errno);
  const int closed = ::close(Descriptor);
  Descriptor = -1;
  OwnDescriptor = false;
  if (closed != 0) return Fail(errno);
  if (::rename(Temp.c_str(), Target.c_str()) != 0) return Fail(errno);
  KeepOnSignal(Temp);
  Temp.clear();
  // The rename itself lasts once the directory is on disk.
  const int dir = ::open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool IsStreamOutput(const std::string& path) {
  struct stat info {};
  return path == "-" ||
         (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace ql
