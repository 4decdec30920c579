/*
 * Sorts a song's staffs into named groups and picks the two groups its views open with, comparing
 * names byte for byte.
 */
#include "app/staff_group_choice.h"

#include <algorithm>
#include <cstring>

#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

namespace {

// A name field of a staff, which a damaged file may leave without its terminating NUL.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // A field with no NUL gives all its N characters, and nothing past its end is read.
  return std::string(field, strnlen(field, N));
}

}  // namespace

std::vector<TStaffGroup> StaffGroupsOf(const TMusicScore& score) {
  std::vector<TStaffGroup> groups;
  for (int i = 0; i < score.StaffCount(); ++i) {
    const TMusicStaff& staff = *score.GetStaff(i);
    const std::string name = FieldText(staff.GroupName);
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&](const TStaffGroup& group) { return group.Name == name; });
    // The insertion may move the vector's storage, so found is taken from its result.
    if (found == groups.end()) found = groups.insert(groups.end(), TStaffGroup{name, {}});
    found->StaffNames.push_back(FieldText(staff.StaffName));
  }
  return groups;
}

TViewGroups DefaultViewGroups(const TMusicScore& score) {
  TViewGroups groups;
  if (score.StaffCount() == 0) return groups;
  // Staffs in Hidden, Hidden, Piano give Hidden above and Piano below.
  groups.Top = FieldText(score.GetStaff(0)->GroupName);
  for (int i = 0; i < score.StaffCount(); ++i) {
    const std::string name = FieldText(score.GetStaff(i)->GroupName);
    if (name != "Hidden" && name != groups.Top) {
      groups.Bottom = name;
      break;
    }
  }
  return groups;
}

}  // namespace ql
