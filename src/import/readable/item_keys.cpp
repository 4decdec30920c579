/*
 * Walks a staff once with a cursor and files the MIDI keys of its notes under each item's index,
 * reading every note in the cursor's state at that place.
 */
#include "import/readable/item_keys.h"

#include "notation/cursors.h"
#include "notation/pitch.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

std::vector<std::vector<int>> ItemKeys(TMusicStaff& staff) {
  std::vector<std::vector<int>> keys(static_cast<std::size_t>(staff.ItemCount()));
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (;;) {
    const TNotatedItem* item = cursor.Current;
    if (item && item->HasPitches())
      for (int n = 0; n < item->GetNoteCount(); ++n)
        keys[static_cast<std::size_t>(cursor.Index)].push_back(
            MidiKey(cursor.State, item->GetNote(n)->Position, item->GetNote(n)->Accidental));
    // Tested after the reading, so the last item is included.
    if (!cursor.CanMove(1)) break;
    cursor.Next();
  }
  return keys;
}

}  // namespace ql
