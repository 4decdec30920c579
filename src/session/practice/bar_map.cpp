#include "session/practice/bar_map.h"

#include <algorithm>

#include "notation/bar_line.h"
#include "notation/play_state.h"
#include "notation/score.h"
#include "notation/staff.h"
#include "session/bar_position.h"

namespace ql {

namespace {

// More steps than this means a flow that never ends: the performer would stop there too.
constexpr long long kMaxSteps = 50'000'000;

bool IsCountedBar(const TNotatedItem& item) {
  return item.GetItemType() == kBarLineItem && !static_cast<const TBarLineData&>(item).NotCounted;
}

const TMusicStaff* StaffWithBars(const TMusicScore& score) {
  for (const auto& staff : score.Staffs)
    for (const auto& item : staff->Items)
      if (IsCountedBar(*item)) return staff.get();
  return nullptr;
}

// The drawn number of the bar each item stands in, as the layout counts them: a counted bar
// line starts the next number, and what comes before the first one is in the first bar.
std::vector<int> BarNumbers(const TMusicStaff& staff, int firstBar) {
  std::vector<int> numbers(staff.Items.size() + 1, firstBar);
  int next = firstBar;
  int current = firstBar;
  for (std::size_t i = 0; i < staff.Items.size(); ++i) {
    if (IsCountedBar(*staff.Items[i])) current = next++;
    numbers[i] = current;
  }
  numbers.back() = current;
  return numbers;
}

}  // namespace

TBarMap TBarMap::Whole(int songLength) {
  TBarMap map;
  map.Length = std::max(0, songLength);
  return map;
}

TBarMap TBarMap::OfScore(const TMusicScore& score, int songLength) {
  const TMusicStaff* found = StaffWithBars(score);
  if (!found) return Whole(songLength);
  // The walk changes the staff's play state only, which is its own copy here; the items
  // are asked, never changed.
  auto& staff = const_cast<TMusicStaff&>(*found);
  const std::vector<int> numbers = BarNumbers(staff, score.MeasureStart);
  TBarMap map;
  map.BarPasses.clear();
  map.First = map.Last = score.MeasureStart;
  const auto pass = [&map](int bar, int start) {
    if (!map.BarPasses.empty() && map.BarPasses.back().Start == start)
      map.BarPasses.back().Bar = bar;  // nothing of the earlier one sounded
    else
      map.BarPasses.push_back({bar, start});
  };
  TStaffPlayState state;
  ResetPlayState(state);
  int index = 0;
  pass(numbers[0], 0);
  for (long long steps = 0; steps < kMaxSteps; ++steps) {
    TNotatedItem* item = staff.GetItem(index);
    if (!item) break;
    if (IsCountedBar(*item) && state.Time > map.BarPasses.back().Start)
      pass(numbers[static_cast<std::size_t>(index)], state.Time);
    else if (IsCountedBar(*item))
      map.BarPasses.back().Bar = numbers[static_cast<std::size_t>(index)];
    const int next = item->NextPlayIndex(state, staff, index);
    item->UpdatePlayState(state);
    // A jump lands inside a bar whose line is not passed again.
    if (next != index + 1 && staff.GetItem(next) && !IsCountedBar(*staff.GetItem(next)))
      pass(numbers[static_cast<std::size_t>(next)], state.Time);
    index = next;
  }
  map.Length = std::max(songLength, state.Time);
  // A closing bar line starts no bar: nothing is played after it.
  while (map.BarPasses.size() > 1 && map.BarPasses.back().Start >= state.Time)
    map.BarPasses.pop_back();
  for (const TBarPass& bar : map.BarPasses) {
    map.First = std::min(map.First, bar.Bar);
    map.Last = std::max(map.Last, bar.Bar);
  }
  return map;
}

std::optional<int> TBarMap::FirstStart(int bar) const {
  for (const TBarPass& pass : BarPasses)
    if (pass.Bar == bar) return pass.Start;
  return std::nullopt;
}

std::optional<TBarMap::TRange> TBarMap::Range(int from, int to, std::string* error) const {
  const auto fail = [error](const std::string& text) -> std::optional<TRange> {
    if (error) *error = text;
    return std::nullopt;
  };
  const auto outside = [this](int bar) { return bar < First || bar > Last; };
  const std::string bars =
      "the song has bars " + std::to_string(First) + " to " + std::to_string(Last);
  if (outside(from)) return fail("there is no bar " + std::to_string(from) + " (" + bars + ")");
  if (outside(to)) return fail("there is no bar " + std::to_string(to) + " (" + bars + ")");
  if (to < from)
    return fail("the range ends at bar " + std::to_string(to) + ", before its start at bar " +
                std::to_string(from));
  std::size_t start = 0;
  while (start < BarPasses.size() && BarPasses[start].Bar != from) ++start;
  if (start == BarPasses.size()) return fail("bar " + std::to_string(from) + " is never played");
  std::size_t end = start;
  while (end < BarPasses.size() && BarPasses[end].Bar != to) ++end;
  if (end == BarPasses.size())
    return fail("bar " + std::to_string(to) + " is not played after bar " + std::to_string(from));
  const int endTicks = end + 1 < BarPasses.size() ? BarPasses[end + 1].Start : Length;
  return TRange{BarPasses[start].Start, endTicks};
}

std::optional<int> FirstPlayTicks(const TBarMap& bars, const TMusicStaff& staff, int firstBar,
                                  int staffTicks) {
  const TBarRange range = BarsOf(staff, firstBar);
  int bar = range.First;
  int barStart = 0;
  for (int n = range.First; n <= range.Last; ++n) {
    const std::optional<int> start = BarStartTicks(staff, firstBar, n);
    if (!start || *start > staffTicks) break;
    bar = n;
    barStart = *start;
  }
  const std::optional<int> played = bars.FirstStart(bar);
  if (!played) return std::nullopt;
  return *played + std::max(0, staffTicks - barStart);
}

int TBarMap::BarAt(int ticks) const {
  int bar = BarPasses.front().Bar;
  for (const TBarPass& pass : BarPasses) {
    if (pass.Start > ticks) break;
    bar = pass.Bar;
  }
  return bar;
}

}  // namespace ql
