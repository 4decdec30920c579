/*
 * Carries signals from a handler to the Qt message loop, one byte each through a pipe. The pipe
 * and its notifier are set up before the handlers are installed, and the destructor puts the old
 * handlers back before it closes the pipe.
 */
#include "app/quit_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ql {

namespace {

volatile sig_atomic_t g_writeEnd = -1;

extern "C" void WriteSignalToPipe(int signal) {
  // The handler may interrupt code that is about to check errno, and write can change it.
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal the loop has yet to read: this one may go.
  [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
  errno = saved;
}

}  // namespace

TQuitOnSignal::TQuitOnSignal(std::function<void(int signal)> onSignal)
    : OnSignal(std::move(onSignal)) {
  // Non-blocking at both ends: a full pipe cannot stall the handler, and the read loop in Arrived
  // ends once the pipe is empty.
  if (::pipe2(Pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep ending it
  g_writeEnd = Pipe[1];
  Notifier = std::make_unique<QSocketNotifier>(Pipe[0], QSocketNotifier::Read);
  QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { Arrived(); });
  struct sigaction action = {};
  action.sa_handler = WriteSignalToPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &Previous[i]);
}

TQuitOnSignal::~TQuitOnSignal() {
  // Without a notifier the pipe was not made and no handler was installed.
  if (!Notifier) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &Previous[i], nullptr);
  Notifier.reset();
  g_writeEnd = -1;
  ::close(Pipe[0]);
  ::close(Pipe[1]);
}

void TQuitOnSignal::Arrived() {
  unsigned char number = 0;
  while (::read(Pipe[0], &number, 1) == 1)
    if (OnSignal) OnSignal(number);
}

}  // namespace ql
