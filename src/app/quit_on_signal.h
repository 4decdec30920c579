#pragma once

#include <signal.h>

#include <QSocketNotifier>

#include <array>
#include <functional>
#include <memory>

namespace ql {

// The ending signals a window program can catch (SIGTERM from a kill or the session's end,
// SIGHUP from the terminal it was started from, SIGINT from Ctrl-C there) reach the message
// loop as events, so that the program can end as it does when its window closes: the
// performance stopped and every note ended. A handler may do next to nothing, so it only
// writes the signal's number to a pipe, which the loop reads.
class TQuitOnSignal {
 public:
  // Told each signal on the message loop's thread. One object at a time.
  explicit TQuitOnSignal(std::function<void(int signal)> onSignal);
  // The signals do what they did before.
  ~TQuitOnSignal();
  TQuitOnSignal(const TQuitOnSignal&) = delete;
  TQuitOnSignal& operator=(const TQuitOnSignal&) = delete;

  static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

 private:
  void Arrived();

  std::function<void(int)> OnSignal;
  std::array<int, 2> Pipe = {-1, -1};
  std::unique_ptr<QSocketNotifier> Notifier;
  std::array<struct sigaction, kSignals.size()> Previous = {};
};

}  // namespace ql
