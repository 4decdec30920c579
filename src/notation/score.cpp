/*
 * Manages the list of staffs in a song and the selection that goes with it. A staff's index is
 * also its bit in StaffSelection, so adding and detaching must change both. Name searches compare
 * whole names, case included, and the first and last matches together tell whether a name is
 * shared.
 */
#include "notation/score.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "notation/fixed_text.h"

namespace ql {

TMusicScore::TMusicScore() {
  StaffSelection.Set(0);
}

TMusicScore::~TMusicScore() {
  // Owned staffs go from the last to the first.
  while (!Staffs.empty()) Staffs.pop_back();
}

TMusicStaff* TMusicScore::GetStaff(int i) const {
  if (i < 0 || i >= StaffCount()) return nullptr;
  return Staffs[static_cast<std::size_t>(i)].get();
}

void TMusicScore::AddStaff(std::unique_ptr<TMusicStaff> staff) {
  // Runs before the push, while StaffCount is still the index the new staff will get; each added
  // staff starts out selected.
  StaffSelection.Set(StaffCount());
  Staffs.push_back(std::move(staff));
}

std::unique_ptr<TMusicStaff> TMusicScore::DetachStaff(int i) {
  if (i < 0 || i >= StaffCount()) return nullptr;
  std::unique_ptr<TMusicStaff> staff = std::move(Staffs[static_cast<std::size_t>(i)]);
  Staffs.erase(Staffs.begin() + i);
  // Moves the later bits down with their staffs: after staff 1 is detached, the old bit 2 is bit
  // 1.
  for (int bit = i; bit < kMaxSelectableStaffs; ++bit)
    StaffSelection.Set(bit, StaffSelection.Get(bit + 1));
  return staff;
}

int TMusicScore::IndexOfStaff(const TMusicStaff* staff) const {
  for (int i = 0; i < StaffCount(); ++i)
    if (Staffs[static_cast<std::size_t>(i)].get() == staff) return i;
  return -1;
}

int TMusicScore::FindStaffByName(const char* name) const {
  for (int i = 0; i < StaffCount(); ++i)
    if (std::strcmp(Staffs[static_cast<std::size_t>(i)]->StaffName, name) == 0) return i;
  return -1;
}

int TMusicScore::FindLastStaffByName(const char* name) const {
  for (int i = StaffCount() - 1; i >= 0; --i)
    if (std::strcmp(Staffs[static_cast<std::size_t>(i)]->StaffName, name) == 0) return i;
  return -1;
}

void TMusicScore::EnsureUniqueStaffName(TMusicStaff& staff) const {
  // A copy, because the loop overwrites StaffName. Each try starts from it, giving "Flute-2", then
  // "Flute-3", and not "Flute-2-3".
  const std::string base = staff.StaffName[0] ? staff.StaffName : "Staff";
  std::string name = base;
  constexpr std::size_t kLongest = sizeof staff.StaffName - 1;
  for (int counter = 2;; ++counter) {
    CopyText(staff.StaffName, name.c_str());
    const int first = FindStaffByName(staff.StaffName);
    if (first == -1) return;
    // When the first and the last match are both this staff, no other staff has the name. A staff
    // not yet in the score is done when nothing matches.
    if (GetStaff(first) == &staff && GetStaff(FindLastStaffByName(staff.StaffName)) == &staff)
      return;
    // The base is cut so that the name with its suffix still fits the field.
    char suffix[16];
    const int suffixLength = std::snprintf(suffix, sizeof suffix, "-%d", counter);
    name.assign(base, 0, kLongest - static_cast<std::size_t>(suffixLength));
    name.append(suffix);
  }
}

void TMusicScore::SelectGroup(const char* name) {
  // Clearing first means that a group name without a match leaves nothing selected.
  StaffSelection.ClearAll();
  for (int i = 0; i < StaffCount(); ++i)
    if (std::strcmp(Staffs[static_cast<std::size_t>(i)]->GroupName, name) == 0)
      StaffSelection.Set(i);
}

}  // namespace ql
