/*
 * Generates reproducible pseudo-random staffs and writes them out as song files. MixedItems opens
 * with a clef, key and time signature, then lets one TDice choose item after item, passing it by
 * reference to the helpers, which build the records. Since they all advance the same state, an
 * added, removed or reordered roll changes everything drawn after it. WriteSteadySong fills one
 * staff per seed this way and filters the result.
 */
#include "mixed_items.h"

#include <optional>

#include "note_records_writer.h"
#include "signature_records_writer.h"

namespace ql::test {

namespace {

// A small deterministic generator: the same staff on every machine.
class TDice {
 public:
  explicit TDice(unsigned seed) : State(seed * 2654435761u + 1) {}
  // Gives 0 to sides - 1, so sides must be positive. The result comes from the upper bits because
  // the low bits of such a generator repeat after short periods.
  int Roll(int sides) {
    State = State * 1103515245u + 12345u;
    return static_cast<int>((State >> 16) % static_cast<unsigned>(sides));
  }

 private:
  unsigned State;
};

TNoteFields Note(TDice& dice) {
  TNoteFields note;
  note.Position = dice.Roll(13) - 6;
  note.DurationCode = 2 + dice.Roll(2);
  // One note in four gets an accidental from 0 to 2; the others get 5, none.
  note.Accidental = dice.Roll(4) == 0 ? dice.Roll(3) : 5;
  if (dice.Roll(8) == 0) note.AttributeWord |= kFileStaccato;
  if (dice.Roll(10) == 0) note.AttributeWord |= kFileTieOut;
  return note;
}

Bytes Chord(int revision, TDice& dice) {
  TChordFields chord;
  chord.DurationCode = 2;
  const int root = dice.Roll(7) - 4;
  // The root goes first and the others lie above it, as smaller positions are higher: root 0 gives
  // 0, -2, -4.
  for (int step : {0, 2, 4}) {
    TNoteFields note;
    note.Position = root - step;
    note.Accidental = 5;
    chord.Notes.push_back(MusicNoteRecord(revision, note));
  }
  return ChordRecord(revision, chord);
}

Bytes Rest(int revision, TDice& dice) {
  TRestFields rest;
  rest.DurationCode = 2 + dice.Roll(2);
  return RestNoteRecord(revision, rest);
}

Bytes Expression(int revision, TDice& dice) {
  switch (dice.Roll(4)) {
    case 0: {
      TDynamicLevelFields dynamic;
      dynamic.Level = dice.Roll(8);
      return DynamicLevelRecord(revision, dynamic);
    }
    case 1: {
      TTempoFields tempo;
      tempo.Tempo = 60 + dice.Roll(100);
      return TempoRecord(revision, tempo);
    }
    case 2: {
      TTextExpressionFields text;
      text.Text = "dolce";
      return TextExpressionRecord(revision, text);
    }
    default: {
      TSustainPedalFields pedal;
      return SustainPedalRecord(revision, pedal);
    }
  }
}

}  // namespace

std::vector<Bytes> MixedItems(int revision, int count, unsigned seed, TMixOptions options) {
  TDice dice(seed);
  std::vector<Bytes> items;
  items.reserve(static_cast<std::size_t>(count));
  if (count > 0) items.push_back(ClefRecord(revision, {}));
  if (count > 1) items.push_back(KeyRecord(revision, {.Sharps = 1 << 5}));
  if (count > 2) items.push_back(TimeSignatureRecord(revision, {}));
  // Counts notes, chords and rests whatever their length, so four eighths also fill a bar.
  int beat = 0;
  std::optional<int> tiedPosition;  // the pitch the next note takes up from a tie
  while (static_cast<int>(items.size()) < count) {
    if (beat == 4) {
      items.push_back(BarLineRecord(revision, 0));
      beat = 0;
      continue;
    }
    const int roll = dice.Roll(20);
    // While a tie is pending, rolls 11 to 16 give notes too, so no chord or rest comes before its
    // end; expressions and bar lines still can.
    if (roll < 11 || (tiedPosition && roll < 17)) {
      TNoteFields note = Note(dice);
      if (tiedPosition) {
        note.Position = *tiedPosition;
        note.Accidental = 5;
        tiedPosition.reset();
      }
      if (options.TiesEndOnNextNote && (note.AttributeWord & kFileTieOut))
        tiedPosition = note.Position;
      items.push_back(MusicNoteRecord(revision, note));
      ++beat;
    } else if (roll < 14) {
      items.push_back(Chord(revision, dice));
      ++beat;
    } else if (roll < 17) {
      items.push_back(Rest(revision, dice));
      ++beat;
    } else {
      items.push_back(Expression(revision, dice));
    }
  }
  return items;
}

void WriteSteadySong(const std::string& path, int staffs, int items, int tempo) {
  // Item type codes of a tempo mark and a tempo change.
  constexpr int kTempoItem = 6, kTempoVarianceItem = 14;
  TSongSpec song;
  for (int s = 0; s < staffs; ++s) {
    TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(s);
    staff.Channel = s;
    TTempoFields steady;
    steady.Tempo = tempo;
    staff.Items.push_back(TempoRecord(song.Revision, steady));
    // The filter runs after the count is met, so a staff can end up with fewer than the requested
    // mixed items.
    for (auto& item : MixedItems(song.Revision, items, static_cast<unsigned>(s) + 1))
      if (const int type = item[0] | item[1] << 8; type != kTempoItem && type != kTempoVarianceItem)
        staff.Items.push_back(item);
    song.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(song));
}

}  // namespace ql::test
