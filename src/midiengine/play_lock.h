#pragma once

#include <string>

namespace ql::midiengine {

// Lets one performance at a time play among every program on the machine that uses the
// engine: each holds an exclusive lock on one file for as long as it lasts, and taking it is
// the check, so two players started at the same moment cannot both win. Open-file-description
// locks conflict even within one process, so the question needs no bookkeeping of our own and
// a program that dies lets go at once.
class TPlayLock {
 public:
  TPlayLock() = default;
  TPlayLock(const TPlayLock&) = delete;
  TPlayLock& operator=(const TPlayLock&) = delete;
  ~TPlayLock() { Release(); }

  // False when another performance holds the lock, or when the lock cannot be taken at all
  // (Failure() then says why, in words for a person): a performance nobody can guard
  // against others does not start.
  bool Acquire();
  void Release();
  const std::string& Failure() const { return Reason; }
  // Whether another performance holds the lock; no when there is no lock file to ask.
  static bool AnyonePlaying();

 private:
  int Fd = -1;
  std::string Reason;
};

}  // namespace ql::midiengine
