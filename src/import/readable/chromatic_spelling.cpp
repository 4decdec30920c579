#include "import/readable/chromatic_spelling.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "import/format_steps.h"
#include "import/readable/item_keys.h"
#include "notation/audit.h"
#include "notation/cursors.h"
#include "notation/pitch.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// A chord note that may be written either way: [0] as it stands, [1] the other way.
struct TSpellingChoice {
  std::size_t Note = 0;
  int Key = 0;
  int Position[2] = {};
  int Letter[2] = {};
  int OtherAccidental = kAccidentalNone;
  int UnusualWithFixed[2] = {};  // its unusual intervals with the notes that have no choice
  bool OnFixedNote[2] = {};      // its head on the position of a note that has no choice
};

// Chord notes spelled so that the chord reads in its usual intervals, as thirds stacked:
// each raised or lowered note (not the key's own, not tied on) may be written the other
// way; of the ways that write fewest intervals unusually, the one that changes least wins,
// so the spelling the key gave stands where the intervals do not decide. The intervals
// between notes without a choice are the same every way, and are not counted, so that a
// chord costs the same few steps for each way however many notes it holds.
void SpellChordsByIntervals(TMusicStaff& staff) {
  constexpr std::size_t kMostChoices = 8;
  TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  for (;;) {
    TNotatedItem* item = cursor.Current;
    if (item && item->HasPitches() && item->GetNoteCount() > 1) {
      const TStaffPlayState& state = cursor.State;
      std::vector<TSpellingChoice> choices;
      std::vector<int> fixedKeys;
      std::vector<int> fixedLetters;
      std::vector<int> fixedPositions;
      for (int n = 0; n < item->GetNoteCount(); ++n) {
        const TMusicNote& note = *item->GetNote(n);
        TSpellingChoice choice;
        choice.Note = static_cast<std::size_t>(n);
        choice.Key = MidiKey(state, note.Position, note.Accidental);
        choice.Position[0] = choice.Position[1] = note.Position;
        choice.Letter[0] = NoteLetter(state, note.Position);
        choice.OtherAccidental = note.Accidental;
        if (choices.size() < kMostChoices && !note.HasAttribute(TSongNote::TieIn) &&
            !FromKeySignature(state, choice.Letter[0], note.Accidental) &&
            OtherSpelling(choice.Letter[0], note.Accidental, choice.Position[1],
                          choice.OtherAccidental)) {
          choice.Letter[1] = NoteLetter(state, choice.Position[1]);
          choices.push_back(choice);
          continue;
        }
        fixedKeys.push_back(choice.Key);
        fixedLetters.push_back(choice.Letter[0]);
        fixedPositions.push_back(note.Position);
      }
      std::sort(fixedPositions.begin(), fixedPositions.end());
      const bool fixedShareAPosition =
          std::adjacent_find(fixedPositions.begin(), fixedPositions.end()) != fixedPositions.end();
      for (TSpellingChoice& choice : choices)
        for (int way = 0; way < 2; ++way) {
          for (std::size_t f = 0; f < fixedKeys.size(); ++f)
            choice.UnusualWithFixed[way] +=
                UnusualInterval(choice.Key, choice.Letter[way], fixedKeys[f], fixedLetters[f]);
          choice.OnFixedNote[way] = std::binary_search(fixedPositions.begin(), fixedPositions.end(),
                                                       choice.Position[way]);
        }
      // The unusual intervals that depend on the way (mask: the notes written the other
      // way), and whether two heads would then share a position.
      const auto weigh = [&](unsigned mask, bool& sharePosition) {
        int unusual = 0;
        sharePosition = fixedShareAPosition;
        for (std::size_t c = 0; c < choices.size(); ++c) {
          const TSpellingChoice& one = choices[c];
          const int way = (mask >> c) & 1;
          unusual += one.UnusualWithFixed[way];
          sharePosition = sharePosition || one.OnFixedNote[way];
          for (std::size_t d = c + 1; d < choices.size(); ++d) {
            const TSpellingChoice& two = choices[d];
            const int otherWay = (mask >> d) & 1;
            unusual += UnusualInterval(one.Key, one.Letter[way], two.Key, two.Letter[otherWay]);
            sharePosition = sharePosition || one.Position[way] == two.Position[otherWay];
          }
        }
        return unusual;
      };
      unsigned best = 0;
      bool unused = false;
      int bestUnusual = weigh(0, unused);
      int bestChanges = 0;
      for (unsigned mask = 1; mask < (1u << choices.size()); ++mask) {
        bool sharePosition = false;
        const int unusual = weigh(mask, sharePosition);
        if (sharePosition) continue;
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
            TMusicNote& note = *item->GetNote(static_cast<int>(choices[c].Note));
            note.SetStaffPosition(choices[c].Position[1]);
            note.SetAccidental(choices[c].OtherAccidental);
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

// The accidentals a bar shows, every note's written out, followed as its notes are written
// another way one at a time: a note shows a sign when its alteration differs from the one in
// force for its letter (the last note of that letter before it, else the key's) and it is
// not tied on. Writing one note another way changes only its own sign and those of the next
// notes of its old and of its new letter, so each change costs a few steps, whatever the
// length of the bar.
class TBarSigns {
 public:
  explicit TBarSigns(TBar& bar) : Bar(bar) {
    for (std::size_t i = 0; i < Bar.Notes.size(); ++i)
      if (Bar.Notes[i].Accidental != kAccidentalNone)
        OfLetter[Bar.Notes[i].Letter].insert(OfLetter[Bar.Notes[i].Letter].end(), i);
  }

  // Writes note i with letter and accidental when the bar then shows fewer signs.
  bool RespellIfFewer(std::size_t i, int letter, int accidental) {
    TBarNote& note = Bar.Notes[i];
    const TBarNote kept = note;
    const std::size_t touched[] = {i, NextOfLetter(kept.Letter, i), NextOfLetter(letter, i)};
    const int before = SignsOf(touched);
    Write(i, letter, accidental);
    if (SignsOf(touched) < before) return true;
    Write(i, kept.Letter, kept.Accidental);
    return false;
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;

  std::size_t NextOfLetter(int letter, std::size_t i) const {
    const auto next = OfLetter[letter].upper_bound(i);
    return next == OfLetter[letter].end() ? kNone : *next;
  }

  int InForceBefore(int letter, std::size_t i) const {
    const auto at = OfLetter[letter].lower_bound(i);
    if (at != OfLetter[letter].begin()) return Alteration(Bar.Notes[*std::prev(at)].Accidental);
    return (Bar.KeySharps >> letter & 1) ? 1 : (Bar.KeyFlats >> letter & 1) ? -1 : 0;
  }

  bool ShowsSign(std::size_t i) const {
    const TBarNote& note = Bar.Notes[i];
    return note.Accidental != kAccidentalNone && !note.TiedOn &&
           Alteration(note.Accidental) != InForceBefore(note.Letter, i);
  }

  int SignsOf(const std::size_t (&notes)[3]) const {
    int signs = 0;
    for (std::size_t k = 0; k < 3; ++k)
      if (notes[k] != kNone && std::find(notes, notes + k, notes[k]) == notes + k)
        signs += ShowsSign(notes[k]);
    return signs;
  }

  void Write(std::size_t i, int letter, int accidental) {
    TBarNote& note = Bar.Notes[i];
    if (note.Accidental != kAccidentalNone) OfLetter[note.Letter].erase(i);
    note.Letter = letter;
    note.Accidental = accidental;
    if (note.Accidental != kAccidentalNone) OfLetter[note.Letter].insert(i);
  }

  TBar& Bar;
  std::set<std::size_t> OfLetter[7];  // the notes of each letter that carry an accidental
};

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
void SpellForFewestSigns(TMusicStaff& staff, std::vector<TMusicNote*> open) {
  if (open.empty()) return;
  std::sort(open.begin(), open.end(), std::less<>());
  std::vector<TBar> bars = Bars(staff);
  for (TBar& bar : bars) {
    TBarSigns signs(bar);
    for (std::size_t i = 0; i < bar.Notes.size(); ++i) {
      const TBarNote& entry = bar.Notes[i];
      if (!std::binary_search(open.begin(), open.end(), entry.Note, std::less<>())) continue;
      int position = entry.Note->Position;
      int accidental = entry.Accidental;
      if (!OtherSpelling(entry.Letter, entry.Accidental, position, accidental)) continue;
      const int letter = (entry.Letter + (position < entry.Note->Position ? 1 : 6)) % 7;
      if (signs.RespellIfFewer(i, letter, accidental)) {
        entry.Note->SetStaffPosition(position);
        entry.Note->SetAccidental(accidental);
      }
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
    const bool leftAgainst = (note.Accidental == kAccidentalSharp && next < here.Key) ||
                             (note.Accidental == kAccidentalFlat && next > here.Key);
    int position = note.Position;
    int respelled = note.Accidental;
    if (leftAgainst && OtherSpelling(here.Letter, note.Accidental, position, respelled)) {
      note.SetStaffPosition(position);
      note.SetAccidental(respelled);
    }
  }
  AuditStaff(staff);
  SpellForFewestSigns(staff, std::move(open));
  AuditStaff(staff);
  SetAccidentalModes(staff, false);
  AuditStaff(staff);
}

}  // namespace ql
