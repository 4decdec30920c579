#include "import/readable/chromatic_spelling.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "import/format_steps.h"
#include "import/key_spelling.h"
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

// The other way to write a raised or lowered note: a sharp as the flat of the letter above
// (a whole tone up), a flat as the sharp of the letter below. False when there is none.
bool OtherSpelling(int letter, int accidental, int& position, int& respelled) {
  if (accidental == kAccidentalSharp && WholeToneAbove(letter)) {
    --position;
    respelled = kAccidentalFlat;
    return true;
  }
  if (accidental == kAccidentalFlat && WholeToneAbove((letter + 6) % 7)) {
    ++position;
    respelled = kAccidentalSharp;
    return true;
  }
  return false;
}

bool FromKeySignature(const TStaffPlayState& state, int letter, int accidental) {
  const auto bit = static_cast<uint8_t>(1u << letter);
  return (accidental == kAccidentalSharp && (state.KeySharps & bit)) ||
         (accidental == kAccidentalFlat && (state.KeyFlats & bit));
}

// How many letters apart the usual spelling of each interval (in semitones, within an
// octave) writes its notes: a third for 3 and 4, a sixth for 8 and 9. The tritone may be
// a fourth or a fifth.
constexpr int kIntervalLetters[12] = {0, 1, 1, 2, 2, 3, -1, 4, 5, 5, 6, 6};

// The intervals of a chord written other than as usual (C to G sharp is a fifth, not the
// sixth C to A flat; G sharp and A flat are one note written two ways).
int UnusualIntervals(const std::vector<int>& keys, const std::vector<int>& letters) {
  int unusual = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = 0; j < keys.size(); ++j) {
      if (keys[j] <= keys[i] && !(keys[j] == keys[i] && j > i)) continue;
      const int semitones = (keys[j] - keys[i]) % 12;
      const int apart = (letters[j] - letters[i] + 7) % 7;
      const int usual = kIntervalLetters[semitones];
      if (usual < 0 ? apart != 3 && apart != 4 : apart != usual) ++unusual;
    }
  return unusual;
}

// Chord notes spelled so that the chord reads in its usual intervals, as thirds stacked:
// each raised or lowered note (not the key's own, not tied on) may be written the other
// way; of the ways that write fewest intervals unusually, the one that changes least wins,
// so the spelling the key gave stands where the intervals do not decide.
void SpellChordsByIntervals(TMusicStaff& staff) {
  constexpr std::size_t kMostChoices = 8;
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (;;) {
    TNotatedItem* item = cursor.Current;
    if (item && item->HasPitches() && item->GetNoteCount() > 1) {
      const TStaffPlayState& state = cursor.State;
      std::vector<TMusicNote*> notes;
      std::vector<int> keys;
      std::vector<int> letters;
      std::vector<int> positions;
      std::vector<std::size_t> choices;
      std::vector<int> otherPositions;
      std::vector<int> otherAccidentals;
      for (int n = 0; n < item->GetNoteCount(); ++n) {
        TMusicNote* note = item->GetNote(n);
        notes.push_back(note);
        keys.push_back(MidiKey(state, note->Position, note->Accidental));
        letters.push_back(NoteLetter(state, note->Position));
        positions.push_back(note->Position);
        int position = note->Position;
        int accidental = note->Accidental;
        if (choices.size() < kMostChoices && !note->HasAttribute(TSongNote::TieIn) &&
            !FromKeySignature(state, letters.back(), accidental) &&
            OtherSpelling(letters.back(), accidental, position, accidental)) {
          choices.push_back(notes.size() - 1);
          otherPositions.push_back(position);
          otherAccidentals.push_back(accidental);
        }
      }
      unsigned best = 0;
      int bestUnusual = UnusualIntervals(keys, letters);
      int bestChanges = 0;
      for (unsigned mask = 1; mask < (1u << choices.size()); ++mask) {
        std::vector<int> tryLetters = letters;
        std::vector<int> tryPositions = positions;
        for (std::size_t c = 0; c < choices.size(); ++c)
          if (mask & (1u << c)) {
            tryPositions[choices[c]] = otherPositions[c];
            tryLetters[choices[c]] = NoteLetter(state, otherPositions[c]);
          }
        std::vector<int> sorted = tryPositions;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
        const int unusual = UnusualIntervals(keys, tryLetters);
        const int changes = std::popcount(mask);
        if (unusual < bestUnusual || (unusual == bestUnusual && changes < bestChanges)) {
          best = mask;
          bestUnusual = unusual;
          bestChanges = changes;
        }
      }
      if (best != 0) {
        for (std::size_t c = 0; c < choices.size(); ++c)
          if (best & (1u << c)) {
            notes[choices[c]]->SetStaffPosition(otherPositions[c]);
            notes[choices[c]]->SetAccidental(otherAccidentals[c]);
          }
        static_cast<TSongNote&>(*item).ArrangeChord();
      }
    }
    if (!cursor.CanMove(1)) break;
    cursor.Next();
  }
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

// A note as the signs of its bar are counted.
struct TBarNote {
  TMusicNote* Note = nullptr;
  int Letter = 0;
  int Accidental = kAccidentalNone;
  bool TiedOn = false;
};

struct TBar {
  uint8_t KeySharps = 0;
  uint8_t KeyFlats = 0;
  std::vector<TBarNote> Notes;
};

// The accidentals a bar must show, every note's written out.
int SignsInBar(const TBar& bar) {
  int inForce[7];
  for (int letter = 0; letter < 7; ++letter)
    inForce[letter] = (bar.KeySharps >> letter & 1) ? 1 : (bar.KeyFlats >> letter & 1) ? -1 : 0;
  int signs = 0;
  for (const TBarNote& note : bar.Notes) {
    if (note.Accidental == kAccidentalNone) continue;
    const int alteration = Alteration(note.Accidental);
    if (alteration != inForce[note.Letter] && !note.TiedOn) ++signs;
    inForce[note.Letter] = alteration;
  }
  return signs;
}

std::vector<TBar> Bars(TMusicStaff& staff) {
  std::vector<TBar> bars(1);
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (;;) {
    const TNotatedItem* item = cursor.Current;
    if (item && item->GetItemType() == kBarLineItem && !bars.back().Notes.empty())
      bars.emplace_back();
    if (item && item->HasPitches()) {
      TBar& bar = bars.back();
      if (bar.Notes.empty()) {
        bar.KeySharps = cursor.State.KeySharps;
        bar.KeyFlats = cursor.State.KeyFlats;
      }
      for (int n = 0; n < item->GetNoteCount(); ++n) {
        TMusicNote* note = item->GetNote(n);
        bar.Notes.push_back({note, NoteLetter(cursor.State, note->Position), note->Accidental,
                             note->HasAttribute(TSongNote::TieIn)});
      }
    }
    if (!cursor.CanMove(1)) break;
    cursor.Next();
  }
  return bars;
}

// Notes the line's direction leaves open (the line stays on them, or ends) are written the
// other way when that shows fewer accidentals in their bar: no natural sign afterwards for
// a letter the note needlessly altered, no new sign where the bar has the other spelling.
void SpellForFewestSigns(TMusicStaff& staff, const std::vector<TMusicNote*>& open) {
  if (open.empty()) return;
  std::vector<TBar> bars = Bars(staff);
  for (TBar& bar : bars)
    for (TBarNote& entry : bar.Notes) {
      if (std::find(open.begin(), open.end(), entry.Note) == open.end()) continue;
      int position = entry.Note->Position;
      int accidental = entry.Accidental;
      if (!OtherSpelling(entry.Letter, entry.Accidental, position, accidental)) continue;
      const int signs = SignsInBar(bar);
      const TBarNote kept = entry;
      entry.Letter = (entry.Letter + (position < kept.Note->Position ? 1 : 6)) % 7;
      entry.Accidental = accidental;
      if (SignsInBar(bar) < signs) {
        entry.Note->SetStaffPosition(position);
        entry.Note->SetAccidental(accidental);
      } else {
        entry = kept;
      }
    }
}

}  // namespace

void SpellChromaticByDirection(TMusicStaff& staff) {
  SetAccidentalModes(staff, true);
  SpellChordsByIntervals(staff);
  MatchTiedSpellings(staff);
  AuditStaff(staff);
  std::vector<TLineNote> line = LineNotes(staff);
  std::vector<TMusicNote*> open;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const TLineNote& here = line[i];
    if (!here.Note || here.InKey) continue;
    if (i + 1 == line.size() || line[i + 1].Key == here.Key) {
      open.push_back(here.Note);
      continue;
    }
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
  SpellForFewestSigns(staff, open);
  AuditStaff(staff);
  SetAccidentalModes(staff, false);
  AuditStaff(staff);
}

}  // namespace ql
