#include "import/readable/chromatic_spelling.h"

#include <vector>

#include "import/format_steps.h"
#include "import/readable/item_keys.h"
#include "notation/audit.h"
#include "notation/cursors.h"
#include "notation/song_note.h"
#include "notation/staff.h"
#include "perform/pitch.h"

namespace ql {

namespace {

constexpr int kLetterSemitones[7] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G

bool WholeToneAbove(int letter) {
  return (kLetterSemitones[(letter + 1) % 7] - kLetterSemitones[letter] + 12) % 12 == 2;
}

struct TLineNote {
  TMusicNote* Note = nullptr;  // null for a chord, which only gives the line its direction
  int Key = 0;
  int Letter = 0;
  bool InKey = true;  // its accidental is the key signature's
};

std::vector<TLineNote> LineNotes(TMusicStaff& staff) {
  std::vector<TLineNote> line;
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (;;) {
    TNotatedItem* item = cursor.Current;
    if (item && item->HasPitches() && item->GetNoteCount() > 0) {
      TMusicNote& top = *item->GetNote(item->GetNoteCount() - 1);
      TLineNote entry;
      entry.Key = MidiKey(cursor.State, top.Position, top.Accidental);
      entry.Letter = NoteLetter(cursor.State, top.Position);
      const auto bit = static_cast<uint8_t>(1u << entry.Letter);
      if (item->GetItemType() == kMusicNoteItem && !top.HasAttribute(TSongNote::TieIn) &&
          !top.HasAttribute(TSongNote::TieOut) && !top.HasAttribute(TSongNote::Grace)) {
        entry.Note = &top;
        entry.InKey = (top.Accidental == kAccidentalSharp && (cursor.State.KeySharps & bit)) ||
                      (top.Accidental == kAccidentalFlat && (cursor.State.KeyFlats & bit)) ||
                      top.Accidental == kAccidentalNatural || top.Accidental == kAccidentalNone;
      }
      line.push_back(entry);
    }
    if (!cursor.CanMove(1)) break;
    cursor.Next();
  }
  return line;
}

// A note tied on from a chord can come out spelled another way than the chord spelled it
// (the chord moves a note off a shared letter; the single note does not need to): the
// continuation takes the spelling it is tied from, so that the tie joins one head.
void MatchTiedSpellings(TMusicStaff& staff) {
  const std::vector<std::vector<int>> keys = ItemKeys(staff);
  int previous = -1;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    TNotatedItem& item = *staff.GetItem(i);
    if (!item.IsDurational()) continue;
    if (previous >= 0 && item.HasPitches()) {
      const TNotatedItem& from = *staff.GetItem(previous);
      for (int n = 0; n < from.GetNoteCount(); ++n) {
        const TMusicNote& tied = *from.GetNote(n);
        if (!tied.HasAttribute(TSongNote::TieOut)) continue;
        const int key = keys[static_cast<std::size_t>(previous)][static_cast<std::size_t>(n)];
        for (int m = 0; m < item.GetNoteCount(); ++m) {
          TMusicNote& next = *item.GetNote(m);
          if (keys[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] != key ||
              next.Position == tied.Position || item.FindNoteAt(tied.Position))
            continue;
          next.SetStaffPosition(tied.Position);
          next.SetAccidental(tied.Accidental);
        }
      }
      static_cast<TSongNote&>(item).ArrangeChord();
    }
    previous = item.HasPitches() ? i : -1;
  }
}

}  // namespace

void SpellChromaticByDirection(TMusicStaff& staff) {
  SetAccidentalModes(staff, true);
  MatchTiedSpellings(staff);
  AuditStaff(staff);
  std::vector<TLineNote> line = LineNotes(staff);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const TLineNote& here = line[i];
    if (!here.Note || here.InKey) continue;
    const int next = line[i + 1].Key;
    TMusicNote& note = *here.Note;
    if (note.Accidental == kAccidentalSharp && next < here.Key && WholeToneAbove(here.Letter)) {
      note.SetStaffPosition(note.Position - 1);
      note.SetAccidental(kAccidentalFlat);
    } else if (note.Accidental == kAccidentalFlat && next > here.Key &&
               WholeToneAbove((here.Letter + 6) % 7)) {
      note.SetStaffPosition(note.Position + 1);
      note.SetAccidental(kAccidentalSharp);
    }
  }
  AuditStaff(staff);
  SetAccidentalModes(staff, false);
  AuditStaff(staff);
}

}  // namespace ql
