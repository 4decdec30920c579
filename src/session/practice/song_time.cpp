/*
 * Keeps a list of anchors, each a tick with the time reached there and the tempo from there on,
 * and finds a position's time by counting on from the last anchor at or before it. The constructor
 * uses the same lookup to place each new anchor, so anchors must be added in tick order.
 */
#include "session/practice/song_time.h"

#include <algorithm>
#include <cstdio>

namespace ql {

namespace {
constexpr int64_t kTicksPerQuarter = 192;
constexpr uint32_t kPlainTempo = 500000;
}  // namespace

TSongTime::TSongTime(std::span<const TMidiEvent> events) {
  // With an anchor at tick 0 the list is never empty, which back() and the lookup rely on.
  Anchors.push_back({0, 0, kPlainTempo});
  for (const TMidiEvent& event : events) {
    if (event.Kind() != kMidiTempo && event.Kind() != kMidiPause) continue;
    const TAnchor& last = Anchors.back();
    const int tick = std::max(event.Time, last.Tick);
    TAnchor next{tick, MicrosecondsAt(tick), last.Tempo};
    if (event.Kind() == kMidiTempo)
      next.Tempo = std::max<uint32_t>(1, event.TempoMicroseconds());
    else
      next.Microseconds += static_cast<int64_t>(event.PauseValue()) * last.Tempo;
    // An anchor at the same tick is replaced; the time an earlier pause added there is already in
    // next.
    if (next.Tick == last.Tick)
      Anchors.back() = next;
    else
      Anchors.push_back(next);
  }
}

int64_t TSongTime::MicrosecondsAt(int ticks) const {
  auto after = std::upper_bound(Anchors.begin(), Anchors.end(), ticks,
                                [](int t, const TAnchor& a) { return t < a.Tick; });
  const TAnchor& anchor = after == Anchors.begin() ? Anchors.front() : *(after - 1);
  // 96 ticks at 500000 microseconds a quarter add 250000.
  return anchor.Microseconds +
         std::max<int64_t>(0, ticks - anchor.Tick) * anchor.Tempo / kTicksPerQuarter;
}

std::string ClockText(int64_t microseconds) {
  // A negative time shows as 0:00, and 59.9 seconds as 0:59.
  const int64_t seconds = std::max<int64_t>(0, microseconds / 1000000);
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace ql
