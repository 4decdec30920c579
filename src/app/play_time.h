#pragma once

#include <cstdint>
#include <string>

namespace ql {

// The elapsed-time field: "h:mm:ss" since Start, changed only when the text changes, so
// that it moves once a second however often it is refreshed.
class TPlayTime {
 public:
  // The time is measured on a millisecond clock the caller reads.
  void Start(int64_t nowMs);
  // The text to show when it changed since last shown, else empty.
  std::string Update(int64_t nowMs);

  static std::string Format(int64_t elapsedMs);

 private:
  int64_t StartMs = 0;
  std::string Shown;
};

}  // namespace ql
