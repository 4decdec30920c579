// Only the group header is seen here: the item model names the group kinds as well.
#include "display/layout_steps.h"
#include "display/note_groups.h"

namespace ql {

void DrawGroupOf(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& first, int x, int kind) {
  DrawNoteGroup(info, clip, first, x, kind);
}

int DrawSlurOf(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& entry, int x) {
  return DrawSlur(info, clip, entry, x);
}

}  // namespace ql
