#include "display/note_groups.h"

namespace ql {

void DrawNoteGroup(TStaffDrawInfo&, TClip, const TLayoutEntry&, int, int) {}

int DrawSlur(TStaffDrawInfo&, TClip, const TLayoutEntry& entry, int) {
  return entry.ItemIndex;
}

}  // namespace ql
