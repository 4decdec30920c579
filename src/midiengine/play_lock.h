#pragma once

namespace ql::midiengine {

// Tells every program on the machine that uses the engine whether any of them plays: each
// performance holds a shared lock on one file for as long as it lasts. Open-file-description
// locks conflict even within one process, so the question needs no bookkeeping of our own and
// a program that dies lets go at once.
class TPlayLock {
 public:
  TPlayLock() = default;
  TPlayLock(const TPlayLock&) = delete;
  TPlayLock& operator=(const TPlayLock&) = delete;
  ~TPlayLock() { Release(); }

  void Acquire();
  void Release();
  static bool AnyonePlaying();

 private:
  int Fd = -1;
};

}  // namespace ql::midiengine
