/*
 * Turns the score's staff groups into rows for the staffs dialog and the chosen rows back into
 * group names. Rows and groups share one index, so both vectors must keep the same order until the
 * result is read.
 */
#include "app/choose_view_groups.h"

#include <QString>

#include <algorithm>

#include "app/dialogs/display_text.h"
#include "app/dialogs/staffs_dialog.h"
#include "notation/staff.h"

namespace ql {

namespace {

// The row of a group: its name and its staffs', so that groups of the same few names can
// be told apart.
QString GroupRow(const TStaffGroup& group) {
  QStringList staffs;
  for (const std::string& name : group.StaffNames)
    staffs << SongLineForDisplay(name, sizeof TMusicStaff::StaffName);
  const QString name = SongLineForDisplay(group.Name, sizeof TMusicStaff::GroupName);
  // Both texts go in with one arg call, so a "%2" inside a group name stays as it is.
  return QStringLiteral("%1: %2").arg(name, staffs.join(QStringLiteral(", ")));
}

int RowOf(const std::vector<TStaffGroup>& groups, const std::string& name) {
  const auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const TStaffGroup& group) { return group.Name == name; });
  return found == groups.end() ? -1 : static_cast<int>(found - groups.begin());
}

}  // namespace

std::optional<TViewGroups> ChooseViewGroups(QWidget* owner, const TMusicScore& score,
                                            const TViewGroups& shown) {
  const std::vector<TStaffGroup> groups = StaffGroupsOf(score);
  if (groups.empty()) return std::nullopt;
  std::vector<QString> rows;
  for (const TStaffGroup& group : groups) rows.push_back(GroupRow(group));
  // A top name not among the groups gives -1, raised to 0, the first group; a bottom name not
  // found stays -1, which means no second group.
  TStaffsChoice choice{std::max(RowOf(groups, shown.Top), 0),
                       shown.Bottom ? RowOf(groups, *shown.Bottom) : -1};
  if (!RunStaffsDialog(owner, rows, choice)) return std::nullopt;
  TViewGroups chosen{groups[static_cast<std::size_t>(choice.Top)].Name, std::nullopt};
  if (choice.Bottom >= 0) chosen.Bottom = groups[static_cast<std::size_t>(choice.Bottom)].Name;
  return chosen;
}

}  // namespace ql
