#pragma once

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

  // False when another performance holds the lock. Where no lock file can be made, the
  // performance goes ahead unguarded, as it did before such locks.
  bool Acquire();
  void Release();
  static bool AnyonePlaying();

 private:
  int Fd = -1;
};

}  // namespace ql::midiengine
