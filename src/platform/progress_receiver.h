#pragma once

#include <cstdint>

namespace ql {

// Where a long piece of work says how far it got and learns whether to stop: a progress
// dialog with Cancel, a terminal's bar, a test. The work polls it every few thousand steps,
// never at every one, since answering may mean processing the window's events.
class TProgressReceiver {
 public:
  virtual ~TProgressReceiver() = default;
  // done of total (bytes, for a reading); true when the work is to stop now.
  virtual bool Cancelled(uint64_t done, uint64_t total) = 0;
};

}  // namespace ql
