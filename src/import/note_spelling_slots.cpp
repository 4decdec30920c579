// The accidental-mode and transpose slots of notes, chords and rest-chords: how imported
// notes are written out and spelled again by the key in force.
#include <algorithm>
#include <vector>

#include "notation/chord.h"
#include "notation/pitch.h"
#include "notation/play_state.h"
#include "notation/signatures.h"

namespace ql {

namespace {

int WrittenAccidental(const TStaffPlayState& state, const TMusicNote& note) {
  return note.Accidental == kAccidentalNone
             ? AccidentalInForce(state, NoteLetter(state, note.Position))
             : note.Accidental;
}

void Respell(TStaffPlayState& state, TMusicNote& note, int semitones) {
  const int key = std::clamp(MidiKey(state, note.Position, note.Accidental) + semitones, 0, 127);
  const TSpelledKey spelled = SpellKeyInKey(key, state);
  note.SetStaffPosition(spelled.Position);
  note.SetAccidental(spelled.Accidental);
}

}  // namespace

void TMusicNote::SetAccidentalMode(TStaffPlayState& state, bool explicitMode) {
  const int inForce = AccidentalInForce(state, NoteLetter(state, Position));
  if (explicitMode && Accidental == kAccidentalNone) SetAccidental(inForce);
  if (!explicitMode && Accidental == inForce) SetAccidental(kAccidentalNone);
}

void TMusicNote::Transpose(TStaffPlayState& state, int semitones) {
  Respell(state, *this, semitones);
}

void TChordData::SetAccidentalMode(TStaffPlayState& state, bool explicitMode) {
  if (explicitMode) {
    for (const auto& note : Notes) note->SetAccidentalMode(state, true);
    ArrangeChord();
    return;
  }
  // A letter the chord writes with two different accidentals keeps them both.
  unsigned mixed = 0;
  int seen[7] = {-1, -1, -1, -1, -1, -1, -1};
  for (const auto& note : Notes) {
    const int letter = NoteLetter(state, note->Position);
    const int accidental = WrittenAccidental(state, *note);
    if (seen[letter] >= 0 && seen[letter] != accidental) mixed |= 1u << letter;
    seen[letter] = accidental;
  }
  for (const auto& note : Notes)
    if (!(mixed & (1u << NoteLetter(state, note->Position)))) note->SetAccidentalMode(state, false);
  ArrangeChord();
}

void TChordData::Transpose(TStaffPlayState& state, int semitones) {
  std::vector<std::unique_ptr<TMusicNote>> notes;
  while (!Notes.empty()) {
    std::unique_ptr<TMusicNote> note = std::move(Notes.front());
    Notes.erase(Notes.begin());
    notes.push_back(std::move(note));
  }
  for (auto& note : notes) {
    Respell(state, *note, semitones);
    if (FindNoteAt(note->Position)) {
      // Two notes on one letter: the later one moves a letter up, with an accidental as
      // much lower as that letter lies higher.
      const int letter = NoteLetter(state, note->Position);
      const int step = (letter == kLetterB || letter == kLetterE) ? 1 : 2;
      const int alteration = Alteration(note->Accidental) - step;
      if (alteration < -2 || FindNoteAt(note->Position - 1)) continue;  // no way to write it
      note->SetStaffPosition(note->Position - 1);
      note->SetAccidental(AccidentalOfAlteration(alteration));
    }
    InsertNote(std::move(note));
  }
  ArrangeChord();
}

void TRestChord::SetAccidentalMode(TStaffPlayState& state, bool explicitMode) {
  if (ChordPart) ChordPart->SetAccidentalMode(state, explicitMode);
}

void TRestChord::Transpose(TStaffPlayState& state, int semitones) {
  if (ChordPart) ChordPart->Transpose(state, semitones);
}

}  // namespace ql
