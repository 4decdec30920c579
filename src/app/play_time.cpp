/*
 * Turns readings of a millisecond clock into time text, and hands it out only when it differs from
 * the last.
 */
#include "app/play_time.h"

#include <cstdio>

namespace ql {

void TPlayTime::Start(int64_t nowMs) {
  StartMs = nowMs;
  Shown.clear();
}

std::string TPlayTime::Update(int64_t nowMs) {
  std::string text = Format(nowMs - StartMs);
  if (text == Shown) return {};
  Shown = text;
  return text;
}

std::string TPlayTime::Format(int64_t elapsedMs) {
  // A negative time shows as 0:00:00; 3725999 ms shows as 1:02:05.
  const auto s = static_cast<unsigned long long>(elapsedMs < 0 ? 0 : elapsedMs / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", s / 3600, s % 3600 / 60, s % 60);
  return text;
}

}  // namespace ql
