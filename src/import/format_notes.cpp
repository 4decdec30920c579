// The steps that work note by note: accidentals, spelling, the clef and the extents.
#include <algorithm>

#include "import/format_steps.h"
#include "notation/chord.h"
#include "notation/cursors.h"
#include "notation/item_clearance.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

// Each item with the play state of everything before it: the accidentals, key and clef
// in force.
template <typename F>
void ForEachWithState(TMusicStaff& staff, F&& visit) {
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (;;) {
    if (cursor.Current) visit(*cursor.Current, cursor.State);
    if (!cursor.CanMove(1)) break;
    cursor.Next();
  }
}

// The bass clef writes every note 12 steps higher than the treble clef does.
constexpr int kTrebleToBass = -12;
// Notes whose lowest head lies below this treble position count toward a bass clef.
constexpr int kBassClefLine = 8;

void MoveNotes(TNotatedItem& item, int steps) {
  if (item.GetItemType() == kChordItem) {
    auto& chord = static_cast<TChordData&>(item);
    for (int i = 0; i < chord.GetNoteCount(); ++i) {
      TMusicNote& note = *chord.GetNote(i);
      note.SetStaffPosition(note.Position + steps);
    }
    chord.ArrangeChord();
  } else if (item.GetItemType() == kMusicNoteItem) {
    item.SetStaffPosition(item.GetStaffPosition() + steps);
  }
}

}  // namespace

void SetAccidentalModes(TMusicStaff& staff, bool explicitMode) {
  ForEachWithState(staff, [&](TNotatedItem& item, TStaffPlayState& state) {
    item.SetAccidentalMode(state, explicitMode);
  });
}

void RespellByKey(TMusicStaff& staff) {
  ForEachWithState(staff,
                   [](TNotatedItem& item, TStaffPlayState& state) { item.Transpose(state, 0); });
}

void InsertClef(TMusicStaff& staff) {
  long long below = 0;
  for (const auto& item : staff.Items) {
    const int type = item->GetItemType();
    if (type == kMusicNoteItem || type == kChordItem)
      below += item->GetBottomPosition() - kBassClefLine;
  }
  const bool bass = below > 0;
  staff.InsertItem(std::make_unique<TClefData>(bass ? kClefBass : kClefTreble), 1);
  if (!bass) return;
  for (const auto& item : staff.Items) MoveNotes(*item, kTrebleToBass);
}

TStaffExtents StaffExtents(const TMusicStaff& staff) {
  TStaffExtents extents;
  bool first = true;
  for (const auto& item : staff.Items) {
    if (!item->IsDurational()) continue;
    const int top = ItemClearance(*item, -1);
    const int bottom = ItemClearance(*item, 1);
    extents.Top = first ? top : std::min(extents.Top, top);
    extents.Bottom = first ? bottom : std::max(extents.Bottom, bottom);
    first = false;
  }
  return extents;
}

}  // namespace ql
