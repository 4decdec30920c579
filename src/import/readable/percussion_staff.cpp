#include "import/readable/percussion_staff.h"

#include <vector>

#include "import/key_spelling.h"
#include "import/readable/item_keys.h"
#include "notation/audit.h"
#include "notation/cursors.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"
#include "perform/pitch.h"

namespace ql {

namespace {

// White keys, so that each stands on its own letter.
enum : int {
  kBelowStaff = 62,   // D4
  kBottomSpace = 65,  // F4
  kSecondSpace = 69,  // A4
  kMiddleLine = 71,   // B4
  kThirdSpace = 72,   // C5
  kFourthLine = 74,   // D5
  kTopSpace = 76,     // E5
  kTopLine = 77,      // F5
  kAboveStaff = 79,   // G5
  kHighAbove = 81,    // A5
};

}  // namespace

int PercussionLineKey(int drumKey) {
  switch (drumKey) {
    case 35:  // acoustic bass drum
    case 36:  // bass drum
      return kBottomSpace;
    case 37:  // side stick
    case 38:  // snare
    case 39:  // hand clap
    case 40:  // electric snare
      return kThirdSpace;
    case 41:  // low floor tom
    case 43:  // high floor tom
      return kSecondSpace;
    case 45:  // low tom
    case 47:  // low-mid tom
      return kFourthLine;
    case 48:  // hi-mid tom
    case 50:  // high tom
      return kTopSpace;
    case 42:  // closed hi-hat
    case 46:  // open hi-hat
      return kAboveStaff;
    case 44:  // pedal hi-hat
      return kBelowStaff;
    case 49:  // crash
    case 52:  // chinese
    case 55:  // splash
    case 57:  // crash 2
      return kHighAbove;
    case 51:  // ride
    case 53:  // ride bell
    case 59:  // ride 2
      return kTopLine;
    default:
      return kMiddleLine;
  }
}

void MakePercussionStaff(TMusicStaff& staff) {
  const std::vector<std::vector<int>> keys = ItemKeys(staff);
  for (std::size_t i = 0; i < staff.Items.size(); ++i) {
    TNotatedItem& item = *staff.Items[i];
    if (item.GetItemType() == kClefItem) static_cast<TClefData&>(item).SetClefType(kClefTreble);
    if (!item.HasPitches()) continue;
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      TMusicNote& note = *item.GetNote(n);
      note.SetStaffPosition(SpellKey(keys[i][static_cast<std::size_t>(n)], false).Position);
      note.SetAccidental(kAccidentalNone);
    }
    static_cast<TSongNote&>(item).ArrangeChord();
  }
  for (int i = staff.LastIndex() - 1; i > 0; --i)
    if (staff.GetItem(i)->GetItemType() == kKeyItem) staff.DeleteItem(i);
  AuditStaff(staff);
}

}  // namespace ql
