#include "cli/batch_workers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/standard_output.h"

namespace ql::cli {

namespace {

// What a worker sends back for a file, before the bytes it printed.
struct TFileDone {
  std::uint64_t Index = 0;
  std::int32_t Exit = 0;
  std::uint64_t OutBytes = 0;
  std::uint64_t ErrBytes = 0;
};

// What a file printed, kept until the files before it have been passed on.
struct TFileOutput {
  int Exit = kExitOk;
  std::string Out;
  std::string Err;
};

// The descriptor moved above standard input, output and error, any of which may be closed and
// would otherwise be handed out again: a socket there would take what is printed. -1 on failure.
int AboveStandardOnes(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes a memory file holds, from its start.
bool SendFileBytes(int socket, int file, std::uint64_t size) {
  char buffer[1 << 16];
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t n = ::pread(file, buffer, std::min<std::uint64_t>(sizeof buffer, size - at),
                              static_cast<off_t>(at));
    if (n <= 0 || !WriteAll(socket, buffer, static_cast<std::size_t>(n))) return false;
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::uint64_t Rewound(int file) {
  const off_t size = ::lseek(file, 0, SEEK_END);
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

void Empty(int file) {
  if (::ftruncate(file, 0) != 0) return;
  ::lseek(file, 0, SEEK_SET);
}

// A worker: takes file numbers from the socket until it closes, runs each with standard output
// and standard error caught in memory files, and sends back how it ended and what it printed.
[[noreturn]] void Work(int socket, std::size_t count, const std::function<int(std::size_t)>& run) {
  // Ends with the process that handed it work, taking its half-made outputs with it.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int out = AboveStandardOnes(::memfd_create("qlplayer-cli stdout", MFD_CLOEXEC));
  const int err = AboveStandardOnes(::memfd_create("qlplayer-cli stderr", MFD_CLOEXEC));
  if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
    ::_exit(kExitUnusable);
  std::uint64_t index = 0;
  while (ReadAll(socket, &index, sizeof index) && index < count) {
    Empty(out);
    Empty(err);
    int exit = kExitUnusable;
    try {
      exit = run(static_cast<std::size_t>(index));
    } catch (const std::bad_alloc&) {
      std::fputs("qlplayer-cli: out of memory\n", stderr);
    }
    if (!StandardOutputOk()) exit = std::max(exit, static_cast<int>(kExitUnusable));
    std::fflush(stderr);
    const TFileDone done{index, exit, Rewound(out), Rewound(err)};
    if (!WriteAll(socket, &done, sizeof done) || !SendFileBytes(socket, out, done.OutBytes) ||
        !SendFileBytes(socket, err, done.ErrBytes))
      break;
  }
  ::_exit(kExitOk);
}

struct TWorker {
  pid_t Pid = -1;
  int Socket = -1;
  bool Busy = false;
  std::size_t Index = 0;  // the file it has, when busy
};

// A worker forked from this process, or none (Pid -1) when the system gives no more. It lets go
// of the others' sockets, which would keep them from seeing that their work is over.
TWorker StartWorker(std::size_t count, const std::function<int(std::size_t)>& run,
                    const std::vector<TWorker>& others) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return {};
  sockets[0] = AboveStandardOnes(sockets[0]);
  sockets[1] = AboveStandardOnes(sockets[1]);
  if (sockets[0] < 0 || sockets[1] < 0) {
    if (sockets[0] >= 0) ::close(sockets[0]);
    if (sockets[1] >= 0) ::close(sockets[1]);
    return {};
  }
  // What this process has buffered must not be printed again by the copy.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(sockets[0]);
    for (const TWorker& other : others)
      if (other.Pid >= 0) ::close(other.Socket);
    Work(sockets[1], count, run);
  }
  ::close(sockets[1]);
  if (pid < 0) {
    ::close(sockets[0]);
    return {};
  }
  return {pid, sockets[0]};
}

void StopWorker(TWorker& worker) {
  if (worker.Pid < 0) return;
  ::close(worker.Socket);
  ::waitpid(worker.Pid, nullptr, 0);
  worker.Pid = -1;
}

// How a worker that sent nothing more ended, for the file it had.
std::string EndOf(TWorker& worker) {
  ::close(worker.Socket);
  int status = 0;
  ::waitpid(worker.Pid, &status, 0);
  worker.Pid = -1;
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// The file's result from a worker that said it is done; false when it could not say it all.
bool Receive(TWorker& worker, TFileOutput& output, std::size_t& index) {
  TFileDone done;
  if (!ReadAll(worker.Socket, &done, sizeof done)) return false;
  index = static_cast<std::size_t>(done.Index);
  output.Exit = done.Exit;
  output.Out.resize(static_cast<std::size_t>(done.OutBytes));
  output.Err.resize(static_cast<std::size_t>(done.ErrBytes));
  return ReadAll(worker.Socket, output.Out.data(), output.Out.size()) &&
         ReadAll(worker.Socket, output.Err.data(), output.Err.size());
}

}  // namespace

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int RunInWorkers(std::size_t count, const std::function<int(std::size_t)>& run, int jobs,
                 const std::string& separator) {
  std::vector<TWorker> workers(std::min<std::size_t>(count, static_cast<std::size_t>(jobs)));
  // Files done ahead of one still running are held; a window a few times the workers wide keeps
  // that memory bounded while a slow file holds up the ones after it.
  const std::size_t window = 4 * workers.size();
  std::map<std::size_t, TFileOutput> held;
  std::size_t next = 0;     // the next file to hand out
  std::size_t printed = 0;  // the files passed on so far
  bool outputFailed = false;
  int result = kExitOk;

  const auto handOut = [&](TWorker& worker) {
    if (outputFailed || next >= count || next >= printed + window) return;
    if (worker.Pid < 0) worker = StartWorker(count, run, workers);
    if (worker.Pid < 0) return;
    const std::uint64_t index = next;
    if (!WriteAll(worker.Socket, &index, sizeof index)) return;
    worker.Busy = true;
    worker.Index = next++;
  };
  const auto passOn = [&] {
    for (auto found = held.find(printed); found != held.end(); found = held.find(printed)) {
      const TFileOutput& output = found->second;
      result = std::max(result, output.Exit);
      if (!output.Out.empty() && !outputFailed) {
        SeparateNextOutput(separator);
        outputFailed = !WriteOut(output.Out) || !StandardOutputOk();
      }
      std::fwrite(output.Err.data(), 1, output.Err.size(), stderr);
      std::fflush(stderr);
      held.erase(found);
      ++printed;
    }
  };

  for (TWorker& worker : workers) handOut(worker);
  while (true) {
    std::vector<pollfd> waiting;
    std::vector<TWorker*> whose;
    for (TWorker& worker : workers)
      if (worker.Busy) {
        waiting.push_back({worker.Socket, POLLIN, 0});
        whose.push_back(&worker);
      }
    if (waiting.empty()) break;
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t w = 0; w < waiting.size(); ++w) {
      if (waiting[w].revents == 0) continue;
      TWorker& worker = *whose[w];
      worker.Busy = false;
      TFileOutput output;
      std::size_t index = worker.Index;
      if (!Receive(worker, output, index)) {
        output = TFileOutput{kExitUnusable,
                             {},
                             "qlplayer-cli: the work on file " + std::to_string(worker.Index + 1) +
                                 " ended (" + EndOf(worker) + ")\n"};
        index = worker.Index;
      }
      held[index] = std::move(output);
    }
    passOn();
    for (TWorker& worker : workers)
      if (!worker.Busy) handOut(worker);
  }
  for (TWorker& worker : workers) StopWorker(worker);
  passOn();
  // Files never handed out: standard output failed, or no worker could be started.
  if (printed < count) result = std::max(result, static_cast<int>(kExitUnusable));
  if (printed < count && !outputFailed)
    std::fprintf(stderr, "qlplayer-cli: no process could be started for the files left\n");
  return result;
}

}  // namespace ql::cli
