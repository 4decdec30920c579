#include "session/bar_position.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "notation/bar_line.h"
#include "notation/staff.h"

namespace ql {

namespace {

// Calls found with each counted bar line's bar number and start until it answers true. The
// count is the one the layout keeps for the drawn numbers: the bar lines before that count,
// and the durations of the items before.
void EachBarStart(const TMusicStaff& staff, int firstBar,
                  const std::function<bool(long long number, int ticks)>& found) {
  long long counted = 0;
  long long ticks = 0;
  for (const auto& item : staff.Items) {
    if (item->GetItemType() == kBarLineItem &&
        !static_cast<const TBarLineData&>(*item).NotCounted) {
      if (found(counted + firstBar, static_cast<int>(std::min<long long>(ticks, INT_MAX)))) return;
      ++counted;
    }
    ticks += item->GetDuration();
  }
}

}  // namespace

TBarRange BarsOf(const TMusicStaff& staff, int firstBar) {
  TBarRange range{firstBar, firstBar};
  EachBarStart(staff, firstBar, [&range](long long number, int) {
    range.Last = static_cast<int>(std::min<long long>(number, INT_MAX));
    return false;
  });
  return range;
}

std::optional<int> BarStartTicks(const TMusicStaff& staff, int firstBar, int number) {
  std::optional<int> start;
  EachBarStart(staff, firstBar, [&](long long bar, int ticks) {
    if (bar == number) start = ticks;
    return bar >= number;
  });
  // A staff without music has its first bar all the same, where the song starts.
  if (!start && number == firstBar) start = 0;
  return start;
}

}  // namespace ql
