#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql {

class TMusicScore;

// A staff group of a song and the names of its staffs, in staff order.
struct TStaffGroup {
  std::string Name;
  std::vector<std::string> StaffNames;  // as the song stores them (Windows-1252)
};

// Every group of the song once, in the order of each group's first staff. "Hidden" is a
// group like any other here: a person may want to see it.
std::vector<TStaffGroup> StaffGroupsOf(const TMusicScore& score);

// The groups the two views show; no lower group leaves the lower view out.
struct TViewGroups {
  std::string Top;
  std::optional<std::string> Bottom;

  bool operator==(const TViewGroups&) const = default;
};

// What a song shows when it opens: its first staff's group above, and below the first
// other group that is not "Hidden" (names compared with case).
TViewGroups DefaultViewGroups(const TMusicScore& score);

}  // namespace ql
