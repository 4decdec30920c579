#include "platform/removal_on_signal.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace ql {

namespace {

// Every signal whose default is to end the program and that a handler may catch: a hang-up
// of the terminal, a reader that went away, a timer or a signal sent by hand ends the program
// as surely as Ctrl-C.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// A handler may only use what is safe in one: fixed slots of plain characters, each
// published by a flag set after its name is complete.
constexpr int kSlots = 8;
struct TSlot {
  std::atomic<bool> Used{false};
  char Path[PATH_MAX] = {};
};
TSlot Slots[kSlots];
std::mutex SlotsMutex;

struct sigaction Previous[NSIG] = {};

extern "C" void RemoveAndPassOn(int signal) {
  const struct sigaction& previous = Previous[signal];
  // A handler of the program's own lets it wind down, and its cleanup removes the files.
  if (previous.sa_handler != SIG_DFL) {
    if (!(previous.sa_flags & SA_SIGINFO)) previous.sa_handler(signal);
    return;
  }
  for (TSlot& slot : Slots)
    if (slot.Used.load() && ::unlink(slot.Path) != 0) ::rmdir(slot.Path);  // an empty folder
  // Ends the program as the signal would have, so the parent sees how it ended.
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action = {};
    action.sa_handler = RemoveAndPassOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
      ::sigaction(signal, nullptr, &Previous[signal]);
      if (Previous[signal].sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    }
  });
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void RemoveOnSignal(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  InstallOnce();
  std::lock_guard lock(SlotsMutex);
  for (TSlot& slot : Slots) {
    if (slot.Used.load()) continue;
    std::memcpy(slot.Path, path.c_str(), path.size() + 1);
    slot.Used.store(true);
    return;
  }
}

void KeepOnSignal(const std::string& path) {
  std::lock_guard lock(SlotsMutex);
  for (TSlot& slot : Slots)
    if (slot.Used.load() && path == slot.Path) slot.Used.store(false);
}

}  // namespace ql
