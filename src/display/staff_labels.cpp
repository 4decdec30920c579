/*
 * Builds the staff labels of a courtesy header from the names stored in the staffs. HeaderLabels
 * walks the shown staffs from the top, merges braced pairs that share a name, and has each name
 * fitted to the room by measuring it in the bold staff font. Names are shortened only when the
 * full text is too wide.
 */
#include "display/staff_labels.h"

#include <cstring>

#include "display/music_fonts.h"
#include "notation/staff.h"

namespace ql {

namespace {

constexpr std::size_t kLongestWholeWord = 5;
constexpr std::size_t kShortWordLetters = 3;

bool IsLetter(char c) {
  // Bytes beyond ASCII are letters of the names' eight-bit encoding.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string_view StaffNameOf(const TMusicStaff& staff) {
  // The length is bounded by the array, so a name that fills it without a terminator is still read
  // correctly. The view points into the staff and must not outlive it.
  return {staff.StaffName, strnlen(staff.StaffName, sizeof staff.StaffName)};
}

std::string ShortStaffName(std::string_view name) {
  std::string shown;
  std::size_t i = 0;
  while (i < name.size()) {
    // Anything but a letter is copied and ends the word, so "Piano-2" is judged as "Piano" alone
    // and stays whole.
    if (!IsLetter(name[i])) {
      shown += name[i++];
      continue;
    }
    std::size_t end = i;
    while (end < name.size() && IsLetter(name[end])) ++end;
    const std::string_view word = name.substr(i, end - i);
    if (word.size() > kLongestWholeWord)
      shown.append(word.substr(0, kShortWordLetters)).append(".");
    else
      shown.append(word);
    i = end;
  }
  return shown;
}

std::string FittedStaffLabel(TMusicFonts& painter, std::string_view name, int room) {
  if (painter.TextWidth(kFontStaffBold, name) <= room) return std::string(name);
  std::string label = ShortStaffName(name);
  while (label.size() > 1 && painter.TextWidth(kFontStaffBold, label) > room) label.pop_back();
  return label;
}

std::vector<THeaderLabel> HeaderLabels(const TScoreDrawInfo& view) {
  std::vector<THeaderLabel> labels;
  if (view.HeaderLabelRoom <= 0) return labels;
  const std::vector<TBracedStaffs> braced = view.BracedStaffs();
  // Marks lower staffs already covered by the label of the staff above, so the walk skips them
  // later.
  std::vector<bool> named(static_cast<std::size_t>(view.ShownStaffCount), false);
  for (int s = 0; s < view.ShownStaffCount; ++s) {
    if (!view.StartsRow(s) || named[static_cast<std::size_t>(s)]) continue;
    THeaderLabel label{s, s, {}, 0};
    const std::string_view name = StaffNameOf(*view.Shown(s).Staff);
    for (const TBracedStaffs& pair : braced) {
      // An unnamed upper staff claims no partner, which leaves a named lower staff its own label.
      if (pair.Upper != s || name.empty()) continue;
      // A lower staff named after the upper one ("Piano", "Piano-2") or not at all is the
      // same instrument; one with a name of its own ("Left hand") keeps its label.
      const std::string_view lower = StaffNameOf(*view.Shown(pair.Lower).Staff);
      if (!lower.empty() && !lower.starts_with(name)) continue;
      label.Last = pair.Lower;
      named[static_cast<std::size_t>(pair.Lower)] = true;
    }
    if (name.empty()) continue;
    label.Text = FittedStaffLabel(*view.Painter, name, view.HeaderLabelRoom);
    label.Width = view.Painter->TextWidth(kFontStaffBold, label.Text);
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace ql
