#pragma once

// Checks that a formatted staff reads as sound notation: bars that add up, ties between
// equal pitches, and the notes it sounds.

#include <string>
#include <vector>

#include "notation/bar_line.h"
#include "notation/cursors.h"
#include "notation/pitch.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql::test {

// The first bar whose length differs from its time signature's, described; empty when
// every bar adds up.
inline std::string BarProblem(const TMusicStaff& staff) {
  int barLength = kTicksPerWhole;
  long long inBar = 0;
  long long time = 0;
  for (int i = 0; i < staff.ItemCount(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kTimeSignatureItem)
      barLength = static_cast<const TTimeSignatureData&>(item).BarTicks();
    if (item.GetItemType() == kBarLineItem && i > 0) {
      // A bar may end short where the file changes its meter before the bar is full.
      const bool meterChanges = i + 1 < staff.ItemCount() &&
                                staff.GetItem(i + 1)->GetItemType() == kTimeSignatureItem &&
                                inBar < barLength;
      if (inBar != 0 && inBar != barLength && !meterChanges)
        return "bar ending at item " + std::to_string(i) + " (tick " + std::to_string(time) +
               ") holds " + std::to_string(inBar) + " ticks of " + std::to_string(barLength);
      inBar = 0;
    }
    inBar += item.GetDuration();
    time += item.GetDuration();
  }
  return {};
}

// The first tie that does not reach a note of the same pitch, described; empty when none.
inline std::string TieProblem(TMusicStaff& staff) {
  struct TPending {
    int Position;
    int Key;
  };
  std::vector<TPending> pending;
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (; cursor.CanMove(1); cursor.Next()) {
    const TNotatedItem& item = *cursor.Current;
    if (!item.IsDurational()) continue;
    for (const TPending& tie : pending) {
      const TMusicNote* partner = item.FindNoteAt(tie.Position);
      if (!partner)
        return "tie from position " + std::to_string(tie.Position) + " finds no note at item " +
               std::to_string(cursor.Index);
      const int key = MidiKey(cursor.State, partner->Position, partner->Accidental);
      if (key != tie.Key)
        return "tie from key " + std::to_string(tie.Key) + " reaches key " + std::to_string(key) +
               " at item " + std::to_string(cursor.Index);
    }
    pending.clear();
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      const TMusicNote& note = *item.GetNote(n);
      if (note.HasAttribute(TSongNote::TieOut))
        pending.push_back({note.Position, MidiKey(cursor.State, note.Position, note.Accidental)});
    }
  }
  return pending.empty() ? std::string() : "a tie at the end of the staff reaches nothing";
}

// A sounding note: its key and its start and end in ticks, ties merged.
struct TSoundingNote {
  int Key;
  long long Start;
  long long End;
  bool AfterNote;  // written straight after another note or chord
};

inline std::vector<TSoundingNote> SoundingNotes(TMusicStaff& staff) {
  std::vector<TSoundingNote> notes;
  std::vector<int> open(128, -1);  // the note of each key a tie may continue
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  long long time = 0;
  bool afterNote = false;
  for (; cursor.CanMove(1); cursor.Next()) {
    const TNotatedItem& item = *cursor.Current;
    const int length = item.GetDuration();
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      const TMusicNote& note = *item.GetNote(n);
      const int key = MidiKey(cursor.State, note.Position, note.Accidental);
      int& last = open[static_cast<std::size_t>(key)];
      if (note.HasAttribute(TSongNote::TieIn) && last >= 0 &&
          notes[static_cast<std::size_t>(last)].End == time) {
        notes[static_cast<std::size_t>(last)].End = time + length;
      } else {
        last = static_cast<int>(notes.size());
        notes.push_back({key, time, time + length, afterNote});
      }
    }
    if (item.IsDurational()) afterNote = item.HasPitches();
    time += length;
  }
  return notes;
}

}  // namespace ql::test
