#include "display/layout_entries.h"

#include <functional>

#include "notation/staff.h"

namespace ql {

int EntryIndexInLine(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  const TLayoutEntry* first = info.Entries.data();
  const TLayoutEntry* end = first + info.Entries.size();
  // Ordered comparisons of unrelated pointers are only defined through std::less.
  if (std::less<const TLayoutEntry*>()(&entry, first) ||
      !std::less<const TLayoutEntry*>()(&entry, end))
    return -1;
  const int index = static_cast<int>(&entry - first);
  return index <= info.EntryCount ? index : -1;
}

TNotatedItem* ItemOfEntry(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  if (entry.LineStart || !info.Staff) return nullptr;
  return info.Staff->GetItem(entry.ItemIndex);
}

}  // namespace ql
