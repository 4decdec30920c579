// Aligning the shown staffs column by column: entries that start at the same tick stand at
// the same x, ordered by kind within the tick, and simultaneous note heads line up.
#include <algorithm>
#include <climits>

#include "display/layout_steps.h"
#include "display/music_fonts.h"
#include "display/note_glyphs.h"
#include "display/score_layout.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// Rounds in a row that leave the column edge where it was before the loop gives up.
constexpr int kMaxStagnantRounds = 100;

}  // namespace

void TScoreDrawInfo::AlignStaffs() {
  const int count = ShownStaffCount;
  if (count <= 0) return;
  int* entry = AlignEntry;
  int* x = AlignX;
  int* ticks = AlignTicks;
  for (int s = 0; s < count; ++s) entry[s] = x[s] = ticks[s] = 0;
  const int n = Painter->GlyphWidth(kGlyphFilledHead);
  const int column = Painter->AccidentalColumn;
  Painter->AcquireMeasureDC();

  int shifts[kMaxShownStaffs] = {};
  int next = INT_MIN;
  int stagnant = 0;
  for (;;) {
    // The column: the earliest time among the staffs, and the smallest kind at that time.
    int time = INT_MAX;
    for (int s = 0; s < count; ++s) {
      TStaffDrawInfo& staff = Shown(s);
      while (entry[s] < staff.EntryCount && staff.Entries[entry[s]].Kind == kEntryFree)
        x[s] += staff.Entries[entry[s]++].Width;
      if (entry[s] < staff.EntryCount) time = std::min(time, ticks[s]);
    }
    if (time == INT_MAX) break;
    int kind = INT_MAX;
    int columnX = next;
    for (int s = 0; s < count; ++s) {
      const TStaffDrawInfo& staff = Shown(s);
      if (entry[s] >= staff.EntryCount || ticks[s] != time) continue;
      kind = std::min<int>(kind, staff.Entries[entry[s]].Kind);
      columnX = std::max(columnX, x[s]);
    }

    std::fill(shifts, shifts + count, 0);
    if (kind == kEntryNote) {
      // Simultaneous heads line up: every note reserves as many accidental columns as the
      // note with the most.
      int accidentals = 0;
      for (int s = 0; s < count; ++s) {
        const TStaffDrawInfo& staff = Shown(s);
        if (entry[s] >= staff.EntryCount || ticks[s] != time) continue;
        const TLayoutEntry& e = staff.Entries[entry[s]];
        if (e.Kind == kEntryNote) accidentals = std::max<int>(accidentals, e.AccidentalColumns);
      }
      for (int s = 0; s < count; ++s) {
        TStaffDrawInfo& staff = Shown(s);
        if (entry[s] >= staff.EntryCount || ticks[s] != time) continue;
        TLayoutEntry& e = staff.Entries[entry[s]];
        if (e.Kind != kEntryNote || e.AccidentalColumns >= accidentals) continue;
        e.AccidentalColumns = static_cast<int8_t>(accidentals);
        if (e.Hidden) continue;
        if (const TNotatedItem* item = staff.Staff->GetItem(e.ItemIndex))
          e.Width = std::max(e.Width, ClampWidth(static_cast<long>(item->MeasureWidth(staff, e)) +
                                                 item->TrailingSpace(staff, e)));
      }
      // A lower layer's head moved beside an unlike head of the layer above takes its room.
      for (int s = 1; s < count; ++s) {
        TStaffDrawInfo& staff = Shown(s);
        const TStaffDrawInfo& upper = Shown(s - 1);
        if (StartsRow(s) || entry[s] >= staff.EntryCount || ticks[s] != time ||
            entry[s - 1] >= upper.EntryCount || ticks[s - 1] != time)
          continue;
        TLayoutEntry& e = staff.Entries[entry[s]];
        const TLayoutEntry& above = upper.Entries[entry[s - 1]];
        if (e.Kind != kEntryNote || e.Hidden || above.Kind != kEntryNote || above.Hidden) continue;
        const TNotatedItem* item = staff.Staff->GetItem(e.ItemIndex);
        const TNotatedItem* over = upper.Staff->GetItem(above.ItemIndex);
        if (!item || !over || item->GetItemType() != kMusicNoteItem) continue;
        shifts[s] = UnisonHeadShift(*Painter, static_cast<const TMusicNote&>(*item), *over);
        if (shifts[s] > 0)
          e.Width = std::max(e.Width, ClampWidth(static_cast<long>(item->MeasureWidth(staff, e)) +
                                                 item->TrailingSpace(staff, e) + shifts[s]));
      }
    }

    int right = INT_MIN;
    for (int s = 0; s < count; ++s) {
      TStaffDrawInfo& staff = Shown(s);
      if (entry[s] >= staff.EntryCount) continue;
      // Nothing on any staff stands left of the column once it is placed.
      if (columnX > x[s] && entry[s] > 0) {
        TLayoutEntry& previous = staff.Entries[entry[s] - 1];
        previous.Width = ClampWidth(static_cast<long>(previous.Width) + columnX - x[s]);
        x[s] = columnX;
      }
      TLayoutEntry& e = staff.Entries[entry[s]];
      if (ticks[s] != time || e.Kind != kind) continue;
      // A hidden note keeps no room after it.
      if (kind == kEntryNote && !e.Hidden)
        right = std::max(right,
                         x[s] + (e.HeadColumns + 1) * n + e.AccidentalColumns * column + shifts[s]);
      ticks[s] += e.Duration;
      x[s] += e.Width;
      ++entry[s];
    }

    const int edge = std::max(columnX, right);
    stagnant = edge == next ? stagnant + 1 : 0;
    next = edge;
    if (stagnant >= kMaxStagnantRounds) break;
  }

  for (int s = 0; s < count; ++s) Shown(s).EntryCount = entry[s];
  Painter->ReleaseMeasureDC();
}

}  // namespace ql
