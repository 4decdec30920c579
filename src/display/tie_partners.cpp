/*
 * Works out how far a tie reaches on one laid-out staff line, leftward from the note that ends it
 * and rightward from the note that starts it. In both directions a staff cursor first looks for
 * the partner item, then the line's entries are walked toward it and their widths added up until
 * the partner, the cursor's stopping item or the end of the usable line is met.
 */
#include "display/tie_partners.h"

#include <algorithm>

#include "display/note_glyphs.h"
#include "notation/cursors.h"

namespace ql {

namespace {

// Signatures and bar lines open a line before its music does.
bool OpensLine(const TLayoutEntry& entry) {
  switch (entry.Kind) {
    case kEntryLineStart:
    case kEntryEnding:
    case kEntryClef:
    case kEntryKey:
    case kEntryTime:
    case kEntryBarLine:
      return true;
    default:
      return entry.LineStart;
  }
}

// Equals the entry count when the line holds openings only.
int FirstMusicEntry(const TStaffDrawInfo& info) {
  int e = 0;
  while (e < LineEntryCount(info) && OpensLine(info.Entries[static_cast<std::size_t>(e)])) ++e;
  return e;
}

}  // namespace

TTieOrigin FindTieOrigin(const TStaffDrawInfo& info, const TLayoutEntry& entry, int position) {
  const int least = 2 * HeadUnit(info.Painter());
  const TSongNote* item = SongNoteOf(info, entry);
  // Starts at the head's offset inside its own entry; the walk adds the entries before it. An
  // offset of 5 after entries 20 and 30 wide gives 55.
  int distance = item ? item->NoteOffset(info, entry) : 0;
  const int at = LineEntryIndex(info, entry);
  if (!item || at < 0) return {false, std::max(distance, least)};

  TSimpleNtnIdx cursor(info.Staff, entry.ItemIndex);
  const bool found = cursor.SeekTiePartner(position, -1);
  // Read even when the search fails, since the item it stopped at still bounds the walk.
  const int stop = cursor.Index;
  const TNotatedItem* origin = found ? info.Staff->GetItem(stop) : nullptr;
  const TMusicNote* from = origin ? origin->FindNoteAt(position) : nullptr;
  const int music = FirstMusicEntry(info);
  for (int e = at - 1; e >= music; --e) {
    const TLayoutEntry& previous = info.Entries[static_cast<std::size_t>(e)];
    if (previous.LineStart) break;
    if (found && previous.ItemIndex == stop) return {true, 0, from};
    if (previous.ItemIndex <= stop) break;  // the search gave up on this item
    distance += previous.Width;
  }
  return {false, std::max(distance, least), from};
}

TTieTarget FindTieTarget(const TStaffDrawInfo& info, const TLayoutEntry& entry, int position) {
  const TSongNote* item = SongNoteOf(info, entry);
  if (!item) return {};
  // The room the entry keeps after its item. With an entry 40 wide, an item measuring 12, one
  // entry of 30 between and a partner head offset of 4, the length is 28 + 30 + 4 = 62.
  int length = entry.Width - item->MeasureWidth(info, entry);
  const int at = LineEntryIndex(info, entry);
  if (at < 0) return {false, length};

  TSimpleNtnIdx cursor(info.Staff, entry.ItemIndex);
  const bool found = cursor.SeekTiePartner(position, 1);
  const int stop = cursor.Index;
  for (int e = at + 1; e < LineEntryCount(info); ++e) {
    const TLayoutEntry& next = info.Entries[static_cast<std::size_t>(e)];
    if (found && next.ItemIndex == stop) {
      if (const TSongNote* partner = SongNoteOf(info, next))
        length += partner->NoteOffset(info, next);
      return {true, length};
    }
    if (next.ItemIndex >= stop) break;  // the search gave up on this item
    length += next.Width;
  }
  return {false, length};
}

}  // namespace ql
