// Repeats, numbered endings and the jumps D.C., D.S., To Coda and Fine: where play goes on
// after a bar line, an ending or a flow direction, and what passing one changes.

#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/play_state.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

// Null covers both an index with no item and an item of another kind, so callers need one test
// before they read BarStyle.
const TBarLineData* BarAt(const TMusicStaff& staff, int index) {
  const TNotatedItem* item = staff.GetItem(index);
  return item && item->GetItemType() == kBarLineItem ? static_cast<const TBarLineData*>(item)
                                                     : nullptr;
}

const TFlowDirection* FlowAt(const TMusicStaff& staff, int index) {
  const TNotatedItem* item = staff.GetItem(index);
  return item && item->GetItemType() == kFlowDirectionItem
             ? static_cast<const TFlowDirection*>(item)
             : nullptr;
}

// Where a repeat that closes at index goes back to, looking at bar lines only.
int RepeatTarget(const TMusicStaff& staff, int index, int openKind) {
  const bool local = openKind == kBarLocalRepeatOpen;
  bool otherClosed = false;  // a close bar of the other kind lies between
  // The walk goes back from the closing bar and stops at the first bar that settles the matter. It
  // ends at item 1, so a repeat with no bar before it starts over just after the staff's first
  // item.
  for (int i = index - 1; i >= 1; --i) {
    const TBarLineData* bar = BarAt(staff, i);
    if (!bar) continue;
    const int style = bar->BarStyle;
    // The target is the item after the open bar. Landing on the bar itself would run its update,
    // set the pass back to 1 and make the repeat start over until the jump limit.
    if (style == openKind) return i + 1;
    if (local) {
      // An earlier local close also bounds a local repeat: with closes at items 5 and 9 and no
      // open bar between them, the one at 9 goes back to 6.
      if (style == kBarLocalRepeatClose) return i + 1;
      // An open bar of the other kind that is still open here cancels the jump: a master open at 2
      // and a local close at 6 give 7, so play just goes on. With a master close at 4, that pair
      // is passed over and the walk continues.
      if (style == kBarMasterRepeatOpen && !otherClosed) return index + 1;
      if (style == kBarMasterRepeatClose) otherClosed = true;
    } else {
      // Section bars bound master repeats only; a local repeat looks straight past them. An
      // earlier master close does not stop this walk.
      if (style == kBarSectionOpen || style == kBarSectionClose) return i + 1;
      if (style == kBarLocalRepeatOpen && !otherClosed) return index + 1;
      if (style == kBarLocalRepeatClose) otherClosed = true;
    }
  }
  return 1;
}

int FirstFlowOf(const TMusicStaff& staff, bool (*matches)(const TFlowDirection&)) {
  for (int i = 0; i < staff.ItemCount(); ++i)
    if (const TFlowDirection* flow = FlowAt(staff, i); flow && matches(*flow)) return i;
  return -1;
}

}  // namespace

// This runs after NextPlayIndex has chosen the way on, so the pass tested there is the one just
// finished and the counting here prepares the next. Accidentals fall back to the key at every bar
// line, whatever its style.
void TBarLineData::UpdatePlayState(TStaffPlayState& state) {
  state.BarSharps = state.KeySharps;
  state.BarFlats = state.KeyFlats;
  state.BarDoubleSharps = 0;
  state.BarDoubleFlats = 0;
  switch (BarStyle) {
    case kBarSectionOpen:
    case kBarSectionClose:
      state.MasterPass = 1;
      break;
    case kBarLocalRepeatOpen:
      state.LocalPass = 1;
      break;
    case kBarLocalRepeatClose:
      ++state.LocalPass;
      break;
    case kBarMasterRepeatOpen:
      state.MasterPass = 1;
      state.MasterCount = 2;
      break;
    case kBarMasterRepeatClose:
      ++state.MasterPass;
      break;
    default:
      break;
  }
}

// With RepeatCount 2, the first arrival has pass 1 and jumps back, and the update makes it 2. The
// second arrival finds 2 <= 2 and goes on, with the pass set to 0 here and back to 1 by the
// update.
int TBarLineData::NextPlayIndex(TStaffPlayState& state, const TMusicStaff& staff, int index) {
  int pass = 0;
  int count = 0;
  int openKind = 0;
  if (BarStyle == kBarLocalRepeatClose) {
    if (state.CursorMode != 0) return index + 1;
    pass = state.LocalPass;
    count = RepeatCount;
    openKind = kBarLocalRepeatOpen;
    if (count <= pass) state.LocalPass = 0;  // the bar's own update makes it 1 again
  } else if (BarStyle == kBarMasterRepeatClose) {
    if (state.RepeatsOff) return index + 1;
    pass = state.MasterPass;
    count = state.MasterCount;
    openKind = kBarMasterRepeatOpen;
  } else {
    return index + 1;
  }
  if (count <= pass) return index + 1;
  // This caps the jumps of the whole staff, so nested or high repeat counts cannot keep play going
  // without end. The flag tells Generate that the song is not whole.
  if (state.RepeatJumps >= TStaffPlayState::kMaxRepeatJumps) {
    state.RepeatRefused = true;
    return index + 1;
  }
  ++state.RepeatJumps;
  return RepeatTarget(staff, index, openKind);
}

void TSpecialEnding::UpdatePlayState(TStaffPlayState& state) {
  // Raises the count of 2 that a master open sets, so that a close inside an ending jumps back for
  // passes up to 7. It applies to skipped endings too, since their update runs as well.
  state.MasterCount = 8;
}

int TSpecialEnding::NextPlayIndex(TStaffPlayState& state, const TMusicStaff& staff, int index) {
  const int pass = state.MasterPass;
  if (pass == 0) return index + 1;
  // Bit 0 stands for pass 1, so pass 3 tests bit 2. With repeats off there is one time through,
  // and the default ending is the one that plays.
  const bool plays = state.RepeatsOff ? (Endings & kDefaultEnding) != 0
                                      : pass <= 8 && (Endings & (1u << (pass - 1))) != 0;
  if (plays) return index + 1;
  // Skip to where the ending ends; what is skipped is neither played nor counted.
  for (int i = index + 1; i < staff.ItemCount(); ++i) {
    const TNotatedItem* item = staff.GetItem(i);
    if (item->GetItemType() == kSpecialEndingItem) return i;
    if (const TBarLineData* bar = BarAt(staff, i)) {
      // These bars are played because they open what follows. A closing bar is stepped over
      // instead, since landing on it would count a pass or jump again.
      if (bar->BarStyle == kBarDouble || bar->BarStyle == kBarSectionOpen ||
          bar->BarStyle == kBarMasterRepeatOpen)
        return i;
      if (bar->BarStyle == kBarSectionClose || bar->BarStyle == kBarMasterRepeatClose) return i + 1;
    }
  }
  return index + 1;
}

void TFlowDirection::UpdatePlayState(TStaffPlayState& state) {
  // Set after NextPlayIndex has read Jumped, so the first arrival jumps and later ones pass. That
  // holds even when a D.S. found no segno and play simply went on.
  if (IsDaCapoOrDalSegno()) {
    state.RepeatsOff = true;
    state.Jumped = true;
  } else if (FlowType == kFlowToCoda && state.Jumped) {
    state.RepeatsOff = false;
  }
}

int TFlowDirection::NextPlayIndex(TStaffPlayState& state, const TMusicStaff& staff, int index) {
  switch (FlowType) {
    case kFlowDaCapo:
    case kFlowDaCapoAlCoda:
    case kFlowDaCapoAlFine:
      return state.Jumped ? index + 1 : 0;
    case kFlowDalSegno:
    case kFlowDalSegnoAlCoda:
    case kFlowDalSegnoAlFine: {
      if (state.Jumped) return index + 1;
      const int segno =
          FirstFlowOf(staff, [](const TFlowDirection& f) { return f.FlowType == kFlowSegno; });
      return segno >= 0 ? segno : index + 1;
    }
    case kFlowFine:
      // An index past the last item is how play ends: the player finds no item there and closes
      // the staff.
      return state.Jumped ? staff.ItemCount() : index + 1;
    case kFlowToCoda: {
      if (!state.Jumped) return index + 1;
      int target =
          FirstFlowOf(staff, [](const TFlowDirection& f) { return f.FlowType == kFlowCoda; });
      // With no coda sign, the coda is taken to start right after the first D.C. or D.S. on the
      // staff.
      if (target < 0) {
        const int jump =
            FirstFlowOf(staff, [](const TFlowDirection& f) { return f.IsDaCapoOrDalSegno(); });
        target = jump >= 0 ? jump + 1 : index + 1;
      }
      // A coda that lies behind the To Coda would send play round the same bars for ever.
      return target > index ? target : index + 1;
    }
    default:
      return index + 1;
  }
}

}  // namespace ql
