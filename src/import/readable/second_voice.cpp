#include "import/readable/second_voice.h"

#include <cstdint>
#include <memory>

#include "import/durations.h"
#include "import/format_steps.h"
#include "notation/audit.h"
#include "notation/chord.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// A chord the held note may pass through: two notes or more on one stem, not a triplet or
// a grace chord.
TChordData* PlainChord(TNotatedItem* item) {
  if (!item || item->GetItemType() != kChordItem) return nullptr;
  auto* chord = static_cast<TChordData*>(item);
  if (chord->GetNoteCount() < 2 || chord->HasSplitStem() || chord->TripletPart != kGroupPartNone ||
      chord->HasAttribute(TSongNote::Grace))
    return nullptr;
  return chord;
}

// Whether any note but the lowest starts here.
bool UpperVoiceMoves(const TChordData& chord) {
  for (int n = 1; n < chord.GetNoteCount(); ++n)
    if (!chord.GetNote(n)->HasAttribute(TSongNote::TieIn)) return true;
  return false;
}

// The index of the last chord the lowest note of the chord at first is tied through, when
// the pattern holds; 0 when it does not.
int HeldThrough(const TMusicStaff& staff, int first, int& ticks) {
  TChordData* start = PlainChord(staff.GetItem(first));
  if (!start || !start->GetNote(0)->HasAttribute(TSongNote::TieOut)) return 0;
  const int position = start->GetNote(0)->Position;
  ticks = start->GetDuration();
  for (int i = first + 1; i < staff.LastIndex(); ++i) {
    TChordData* chord = PlainChord(staff.GetItem(i));
    if (!chord) return 0;  // a bar line, a clef, a rest: the note would cross it
    const TMusicNote& low = *chord->GetNote(0);
    if (low.Position != position || !low.HasAttribute(TSongNote::TieIn) || !UpperVoiceMoves(*chord))
      return 0;
    ticks += chord->GetDuration();
    if (!low.HasAttribute(TSongNote::TieOut)) return i;
  }
  return 0;
}

// A chord left with one note is that note.
std::unique_ptr<TNotatedItem> WithoutLowestNote(TChordData& chord) {
  chord.RemoveNote(chord.GetNote(0));
  if (chord.GetNoteCount() != 1) return nullptr;
  std::unique_ptr<TMusicNote> only = chord.RemoveNote(chord.GetNote(0));
  only->ClearAttribute(TSongNote::ChordMember);
  only->SetBeamPart(chord.BeamPart);
  return only;
}

}  // namespace

void WriteHeldNotesAsSecondVoice(TMusicStaff& staff) {
  // A held note taken out of the chords after its start no longer sets the accidentals in
  // force there: every note says its own while they move, and the redundant ones go after.
  SetAccidentalModes(staff, true);
  bool changed = false;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    int ticks = 0;
    const int last = HeldThrough(staff, i, ticks);
    const TDurationValue* value = last > 0 ? LargestDurationUpTo(ticks) : nullptr;
    if (!value || value->Ticks != ticks) continue;
    auto& start = static_cast<TChordData&>(*staff.GetItem(i));
    std::unique_ptr<TMusicNote> held = start.RemoveNote(start.GetNote(0));
    const uint8_t code = held->DurationCode;
    const uint16_t attributes = held->Attributes;
    const uint8_t stem = held->StemDirection;
    held->SetDurationCode(value->Code);
    if (value->Dotted)
      held->SetAttribute(TSongNote::Dotted);
    else
      held->ClearAttribute(TSongNote::Dotted);
    held->ClearAttribute(TSongNote::TieOut);
    held->SetStemDirection(kStemDown);
    // The moving notes' stems up, each of them: the chord tells its voices by its notes' stems.
    start.SetStemDirection(kStemUp);
    for (int n = 0; n < start.GetNoteCount(); ++n) start.GetNote(n)->SetStemDirection(kStemUp);
    if (!start.AddNote(held)) {
      // The chord does not take it so: as it was.
      held->DurationCode = code;
      held->Attributes = attributes;
      held->StemDirection = stem;
      start.InsertNote(std::move(held));
      start.SetStemDirection(kStemDefault);
      start.ArrangeChord();
      continue;
    }
    for (int k = i + 1; k <= last; ++k) {
      auto& chord = static_cast<TChordData&>(*staff.GetItem(k));
      chord.SetStemDirection(kStemUp);
      if (std::unique_ptr<TNotatedItem> note = WithoutLowestNote(chord)) {
        static_cast<TSongNote&>(*note).SetStemDirection(kStemUp);
        staff.Items[static_cast<std::size_t>(k)] = std::move(note);
      } else {
        chord.ArrangeChord();
      }
    }
    changed = true;
    i = last;
  }
  SetAccidentalModes(staff, false);
  if (changed) AuditStaff(staff);
}

}  // namespace ql
