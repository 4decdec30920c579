#pragma once

#include <cstdint>
#include <string>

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

// Where a long task of several steps reports, as the conversion of a MIDI file to notation
// does: a status line, the share done in percent and, asked between steps, whether to stop.
// Telling and asking are apart, since asking may mean processing the window's events.
class TLongTaskReceiver {
 public:
  virtual ~TLongTaskReceiver() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetPercent(int percent) = 0;
  virtual bool Cancelled() = 0;
};

}  // namespace ql
