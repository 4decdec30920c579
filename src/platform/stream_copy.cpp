#include "platform/stream_copy.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base_name.h"
#include "platform/removal_on_signal.h"

namespace ql {

bool IsStreamInput(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

namespace {

// The name a copy of the stream takes: the stream's own, or "input" where it has none.
std::string CopyName(const std::string& path) {
  const std::string base = BaseName(path);
  return base.empty() || base == "." || base == ".." ? "input" : base;
}

// Reads everything from in into out; 0, or the reason it could not.
int CopyAll(int in, int out) {
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    total += static_cast<std::uint64_t>(got);
    if (total > TStreamCopy::kLargestCopy) return EFBIG;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += put;
    }
  }
}

}  // namespace

TStreamCopy::TStreamCopy(const std::string& stream) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qlinXXXXXX";
  const std::string name = "/" + CopyName(stream);
  // No signal may find the folder or the copy made and not yet listed for removal; the copy
  // is listed before the folder, so that it goes first.
  const sigset_t ending = EndingSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
  const bool made = ::mkdtemp(dir.data()) != nullptr;
  const int error = errno;
  if (made) {
    RemoveOnSignal(dir + name);
    RemoveOnSignal(dir);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!made) {
    Reason = std::strerror(error);
    return;
  }
  Dir = dir;
  File = Dir + name;
  const int in = ::open(stream.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) {
    Reason = std::strerror(errno);
    return;
  }
  const int out = ::open(File.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  int failure = out < 0 ? errno : CopyAll(in, out);
  ::close(in);
  if (out >= 0 && ::close(out) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    Reason = std::strerror(failure);
    return;
  }
  Path = File;
}

TStreamCopy::~TStreamCopy() {
  if (Dir.empty()) return;
  ::unlink(File.c_str());
  KeepOnSignal(File);
  ::rmdir(Dir.c_str());
  KeepOnSignal(Dir);
}

}  // namespace ql
