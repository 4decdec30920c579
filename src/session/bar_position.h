#pragma once

#include <optional>

namespace ql {

class TMusicStaff;

// The bars of a staff as the score numbers them when it draws their numbers: the first bar
// is firstBar (the score's MeasureStart, 1 unless the song says otherwise), and every bar
// line that counts starts the next one. An incomplete first bar (a pickup) is a bar like any
// other, as it is in the drawn numbers; a bar line with nothing after it before the next one
// starts no bar.
struct TBarRange {
  int First = 1;
  int Last = 1;
};
TBarRange BarsOf(const TMusicStaff& staff, int firstBar);

// The song position where bar `number` starts on the staff; none when the staff has no such
// bar.
std::optional<int> BarStartTicks(const TMusicStaff& staff, int firstBar, int number);

}  // namespace ql
