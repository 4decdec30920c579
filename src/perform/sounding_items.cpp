/*
 * Walks a staff once in written order and records how each item reads and sounds, following no
 * repeats. The cursor moves along with the loop and supplies the clef and accidentals from which
 * MidiKey works out keys, while a running sum of durations gives start times.
 */
#include "perform/sounding_items.h"

#include "notation/cursors.h"
#include "notation/pitch.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

std::vector<TSoundingItem> SoundingItems(const TMusicStaff& staff) {
  std::vector<TSoundingItem> items;
  // The cursor only reads; it takes a mutable staff because others walk to edit.
  TAuditNtnIdx cursor(const_cast<TMusicStaff*>(&staff));
  int tick = 0;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    cursor.MoveTo(i);
    const TNotatedItem& item = *staff.GetItem(i);
    TSoundingItem facts;
    facts.Type = item.GetItemType();
    facts.Tick = tick;
    facts.Ticks = item.GetDuration();
    if (staff.Percussion)
      facts.Clef = kSoundingPercussionClef;
    else
      facts.Clef = facts.Type == kClefItem ? static_cast<const TClefData&>(item).ClefType
                                           : cursor.State.Clef;
    if (const auto* durational = dynamic_cast<const TSongNote*>(&item)) {
      facts.Durational = true;
      facts.Code = durational->DurationCode;
      facts.Dotted = durational->IsDotted();
      facts.Triplet = durational->TripletPart != kGroupPartNone;
      facts.Grace = durational->HasAttribute(TSongNote::Grace);
      facts.TieIn = durational->HasAttribute(TSongNote::TieIn);
      facts.TieOut = durational->HasAttribute(TSongNote::TieOut);
    }
    // Without the count test, an item holding no notes would come out tied on both sides, since
    // both flags start true and only a note can clear them.
    if (item.HasPitches() && item.GetNoteCount() > 0) {
      facts.Pitched = true;
      // A chord is tied when every note of it is: it then starts, or ends, nothing.
      facts.TieIn = facts.TieOut = true;
      for (int n = 0; n < item.GetNoteCount(); ++n) {
        const TMusicNote& note = *item.GetNote(n);
        // Keys and Positions grow together, so the same index in both means the same note.
        facts.Keys.push_back(MidiKey(cursor.State, note.Position, note.Accidental));
        facts.Positions.push_back(note.Position);
        facts.TieIn = facts.TieIn && note.HasAttribute(TSongNote::TieIn);
        facts.TieOut = facts.TieOut && note.HasAttribute(TSongNote::TieOut);
      }
    }
    // Added only after Tick is stored: durations of 96, 48 and 96 start at 0, 96 and 144.
    tick += facts.Ticks;
    items.push_back(std::move(facts));
  }
  return items;
}

}  // namespace ql
