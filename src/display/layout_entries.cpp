/*
 * Finds the staff item behind a layout entry through the entry's stored index.
 */
#include "display/layout_entries.h"

#include "notation/staff.h"

namespace ql {

TNotatedItem* ItemOfEntry(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  if (entry.LineStart || !info.Staff) return nullptr;
  return info.Staff->GetItem(entry.ItemIndex);
}

}  // namespace ql
