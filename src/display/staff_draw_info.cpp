// The bookkeeping of the shown staffs: attaching, the vertical stack and where items stand.
// The line itself is laid out, aligned and drawn elsewhere.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/layout_steps.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/top_reach.h"
#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

TStaffDrawInfo::TStaffDrawInfo(TScoreDrawInfo& owner, int viewIndex)
    : Owner(&owner), ViewIndex(viewIndex) {}

TMusicFonts& TStaffDrawInfo::Painter() const {
  return *Owner->Painter;
}

const TMusicScore& TStaffDrawInfo::Score() const {
  return *Owner->Score;
}

// Points this slot at a staff and rewinds its cursors. The index must be valid; ShowStaff checks
// it. Slots are reused, so the entry buffer is allocated only the first time and later only its
// count is reset.
void TStaffDrawInfo::AttachStaff(int scoreIndex) {
  ScoreIndex = scoreIndex;
  Staff = Owner->Score->Staffs[static_cast<std::size_t>(scoreIndex)].get();
  StaffY = 0;
  EntryCount = 0;
  if (EntryCapacity == 0) {
    EntryCapacity = kEntryBlock;
    Entries.assign(static_cast<std::size_t>(EntryCapacity), TLayoutEntry{});
  }
  Cursor = TRelNtnIdx(Staff, 0);
  Cursor.Restart();
  // Cleared first, so that a staff without lyrics does not keep the lines of the one this slot
  // showed before.
  LyricCursors.clear();
  if (Staff->Lyrics) {
    const int lines = std::min(Staff->Lyrics->LineCount(), TStaffLyrics::kMaxLines);
    LyricCursors.resize(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i)
      LyricCursors[static_cast<std::size_t>(i)].AttachLine(Staff->Lyrics->GetLine(i), 0);
  }
}

// TopRowExtra is the view index of the last staff in the top row, 0 when nothing is layered onto
// the first.
bool TStaffDrawInfo::InTopRow() const {
  return ViewIndex <= Owner->TopRowExtra;
}

bool TStaffDrawInfo::InLastRow() const {
  return ViewIndex >= Owner->LastRowStart;
}

const TStaffDrawInfo* TStaffDrawInfo::ShownAbove() const {
  return ViewIndex > 0 ? &Owner->Shown(ViewIndex - 1) : nullptr;
}

const TStaffDrawInfo* TStaffDrawInfo::ShownBelow() const {
  return ViewIndex + 1 < Owner->ShownStaffCount ? &Owner->Shown(ViewIndex + 1) : nullptr;
}

int TStaffDrawInfo::StaffColorIndex() const {
  const int color = Staff ? Staff->StaffColor : 0;
  // Staff colours 1 to 3 map to the highlight entries 5 to 7, so 2 becomes 6, "Highlight 2". Other
  // values give the printer default.
  return color >= 1 && color <= 3 ? color + 4 : kColorPrinterDefault;
}

// Adds up the widths before the item, so the result is relative to the line's start and callers
// add their own x0. With widths 10, 20 and 15, the third entry is at 30. For an item that is not
// on the line, the cursor's index decides between far right and far left.
int TStaffDrawInfo::ItemX(int itemIndex) const {
  int x = 0;
  for (int e = 0; e < EntryCount; ++e) {
    const TLayoutEntry& entry = Entries[static_cast<std::size_t>(e)];
    if (!entry.LineStart && entry.ItemIndex == itemIndex) return x;
    x += entry.Width;
  }
  return itemIndex > Cursor.Index ? kFarRight : kFarLeft;
}

// Also true for an item before the line; false without a staff.
bool TStaffDrawInfo::IsNotAfterLine(int itemIndex) const {
  return Staff && ItemX(itemIndex) != kFarRight;
}

int TStaffDrawInfo::ItemAtTicks(int ticks) const {
  return Staff ? Staff->IndexAtTicks(ticks, Cursor.Index, Cursor.ElapsedTicks) : 0;
}

int TStaffDrawInfo::TicksOfItem(int itemIndex) const {
  return Staff ? Staff->DurationBetween(itemIndex, Cursor.Index, Cursor.ElapsedTicks) : 0;
}

static bool TakesPartInAlignment(const TLayoutEntry& entry) {
  return entry.Kind != kEntryFree && entry.Kind != kEntryBeforeSignatures &&
         entry.Kind != kEntryAfterSignatures;
}

// The entry must be an element of Entries, since its index comes from its address. The first
// offset is normally negative: a note before it with entry width 50 and measured width 20 gives
// -50 + 20 = -30. The second starts with the entry's own width: 40 plus a free expression of 10
// before the next note gives 50.
void TStaffDrawInfo::AlignedGapAround(const TLayoutEntry& entry, int& before, int& after) const {
  const int at = EntryIndexOf(entry);
  before = 0;
  for (int e = at - 1; e >= 0; --e) {
    const TLayoutEntry& previous = Entries[static_cast<std::size_t>(e)];
    before -= previous.Width;
    if (!TakesPartInAlignment(previous)) continue;
    // The line start has no item to measure, so the gap reaches back to its left edge.
    if (!previous.LineStart)
      if (const TNotatedItem* item = Staff->GetItem(previous.ItemIndex))
        before += item->MeasureWidth(*this, previous);
    break;
  }
  after = 0;
  for (int e = at; e < EntryCount; ++e) {
    after += Entries[static_cast<std::size_t>(e)].Width;
    if (e + 1 < EntryCount && TakesPartInAlignment(Entries[static_cast<std::size_t>(e) + 1])) break;
  }
}

// Each staff info keeps a pointer to this object, which therefore has to stay at one address. The
// infos are held by unique_ptr, so references to them survive growth of the vector.
TScoreDrawInfo::TScoreDrawInfo(TMusicScore& score, TMusicFonts& painter, int initialCapacity)
    : Score(&score), Painter(&painter) {
  initialCapacity = std::clamp(initialCapacity, 0, kMaxShownStaffs);
  for (int i = 0; i < initialCapacity; ++i)
    StaffInfos.push_back(std::make_unique<TStaffDrawInfo>(*this, i));
  StaffInfoCapacity = initialCapacity;
}

void TScoreDrawInfo::ClearStaffs() {
  ShownStaffCount = 0;
  LayoutVertically();
}

// Appends a staff below those shown; a full view or an index out of range is silently ignored. The
// staff is attached before it is counted, and counted before the stack is measured, because
// LayoutVertically reads every counted staff.
void TScoreDrawInfo::ShowStaff(int scoreIndex) {
  if (ShownStaffCount >= kMaxShownStaffs) return;
  if (scoreIndex < 0 || scoreIndex >= Score->StaffCount()) return;
  if (ShownStaffCount == StaffInfoCapacity) {
    // Grows by two slots up to the limit: 5 becomes 7, and 63 would become 64.
    const int grown = std::min(StaffInfoCapacity + 2, kMaxShownStaffs);
    for (int i = StaffInfoCapacity; i < grown; ++i)
      StaffInfos.push_back(std::make_unique<TStaffDrawInfo>(*this, i));
    StaffInfoCapacity = grown;
  }
  Shown(ShownStaffCount).AttachStaff(scoreIndex);
  ++ShownStaffCount;
  LayoutVertically();
}

// A row is a staff and the staffs layered onto it; rows stack from the top, each as tall as
// its first staff's boundaries. The top row also leaves room for the highest mark of the top
// staff (with half a space to spare), which its boundary may not reach; a layered row for
// its lyrics moved down under its notes, and the last row for labels moved down under a
// slur (again with half a space to spare).
void TScoreDrawInfo::LayoutVertically() {
  const bool layering = Score->LayoutOptionB();
  const int space = Painter->Space;
  int height = 0;
  TopRowExtra = 0;
  LastRowStart = 0;
  for (int first = 0; first < ShownStaffCount;) {
    int last = first;
    while (layering && last + 1 < ShownStaffCount && Shown(last).Staff->LayerWithNext) ++last;
    const TMusicStaff& lead = *Shown(first).Staff;
    int above = std::abs(lead.BoundaryTop) * space / 2;
    if (first == 0) {
      const int reach = TopMarkReach(Shown(0));
      if (reach > 0) above = std::max(above, reach + space / 2);
    }
    height += above;
    for (int i = first; i <= last; ++i) Shown(i).StaffY = height;
    // Lyrics pushed down under the notes of a layered row get the room they take.
    int below = std::abs(lead.BoundaryBottom);
    if (last > first)
      for (int i = first; i <= last; ++i) below = std::max(below, LowestLyricReach(Shown(i)));
    int belowPixels = below * space / 2;
    // The last row also keeps inside the view the labels moved down under a slur.
    if (last + 1 >= ShownStaffCount)
      for (int i = first; i <= last; ++i)
        if (const int reach = LoweredLabelReach(Shown(i)); reach > 0)
          belowPixels = std::max(belowPixels, reach + space / 2);
    height += belowPixels;
    if (first == 0) TopRowExtra = last;
    LastRowStart = first;
    first = last + 1;
  }
  TotalHeight = height;
}

bool FillGroup(TMusicScore& score, TScoreDrawInfo& info, std::string_view group, int heightLimit) {
  info.ClearStaffs();
  for (int i = 0; i < score.StaffCount(); ++i) {
    // Checked before each staff, so the staff that passes the limit is still shown. TotalHeight is
    // current here because ShowStaff measures the stack again each time.
    if (info.TotalHeight > heightLimit || info.ShownStaffCount >= TScoreDrawInfo::kMaxShownStaffs)
      break;
    const TMusicStaff& staff = *score.Staffs[static_cast<std::size_t>(i)];
    if (std::string_view(staff.GroupName, strnlen(staff.GroupName, sizeof staff.GroupName)) ==
        group)
      info.ShowStaff(i);
  }
  return info.ShownStaffCount > 0;
}

}  // namespace ql
