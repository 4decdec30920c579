#include "import/staff_converter.h"

#include <algorithm>
#include <vector>

#include "import/durations.h"
#include "import/import_progress.h"
#include "import/staff_utilities.h"
#include "import/zero_length_notes.h"
#include "midifile/smf_data.h"
#include "notation/chord.h"
#include "notation/expressions.h"
#include "notation/pitch.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

// The long task is asked this often, in events: asking may repaint a window.
constexpr int kCancelPollEvents = 64;

constexpr int kSlowestTempo = 8;

}  // namespace

// The staff, the instruction and keySpelling are kept by reference and must outlive the converter.
// Quantum must not be zero: GridTime divides by it.
TStaffConverter::TStaffConverter(TMusicStaff& staff, const TSMFImportInstructions& instruction,
                                 int& keySpelling)
    : Staff(staff),
      Instruction(instruction),
      KeySpelling(keySpelling),
      Quantum(DurationCodeTicks(instruction.Quantum)) {}

bool TStaffConverter::CanTakeMore() const {
  return Staff.ItemCount() <= kConvertedItemLimit;
}

// Rounds to the nearest multiple of 12, halves up: 17 gives 12 and 18 gives 24. Nothing is placed
// before Written, as the staff grows only at its end.
int TStaffConverter::SixtyFourthTime(int eventTime) const {
  const int t = static_cast<int>((static_cast<long long>(eventTime) + 6) / 12 * 12);
  return std::max(t, Written);
}

// Rounds a second time, from the multiple of 12: with a Quantum of 96, 47 becomes 48 and then 96,
// not 0. When Written stands off the grid the result can lie before it (Written 12 gives 0), which
// FillTo takes as nothing to fill.
int TStaffConverter::GridTime(int eventTime) const {
  const long long t = SixtyFourthTime(eventTime);
  return static_cast<int>((t + Quantum / 2) / Quantum * Quantum);
}

bool TStaffConverter::InKeyRange(int key) const {
  return key >= Instruction.LowKey && key <= Instruction.HighKey;
}

// Notes are all given the tie onward, since one sound may take several pieces; FillTo removes it
// from the last. Rests get none.
std::unique_ptr<TNotatedItem> TStaffConverter::ItemFromHeldNotes(int code, bool dotted) {
  uint16_t attributes = static_cast<uint16_t>(1u << TSongNote::TieOut);
  if (dotted) attributes |= static_cast<uint16_t>(1u << TSongNote::Dotted);
  if (Held.empty()) {
    return std::make_unique<TRestNote>(
        code, dotted ? static_cast<uint16_t>(1u << TSongNote::Dotted) : uint16_t{0});
  }
  if (Held.size() == 1) {
    const TSpelledKey spelled = SpellKey(Held.front().Key, Held.front().Flats);
    return std::make_unique<TMusicNote>(spelled.Position, code, attributes, spelled.Accidental);
  }
  // A and A sharp, say, both spell on A: the one held first is moved to its other spelling
  // (B flat) when that place is free, and the chord is built again. Each note moves once.
  std::vector<bool> moved(Held.size(), false);
  // Another round follows only when one more note was marked as moved, so the loop ends. With A
  // sharp held before A, A finds its place taken in both spellings, A sharp moves to B flat, and
  // the second round fits both.
  for (;;) {
    auto chord = std::make_unique<TChordData>();
    bool again = false;
    for (std::size_t i = 0; i < Held.size() && !again; ++i) {
      THeldNote& held = Held[i];
      TSpelledKey spelled = SpellKey(held.Key, held.Flats);
      bool flats = held.Flats;
      if (chord->FindNoteAt(spelled.Position)) {
        flats = !flats;
        spelled = SpellKey(held.Key, flats);
        if (chord->FindNoteAt(spelled.Position)) {
          again = MoveEarlierNote(*chord, spelled.Position, i, moved);
          continue;  // no place for it in this chord, unless the chord is built again
        }
      }
      auto note =
          std::make_unique<TMusicNote>(spelled.Position, code, attributes, spelled.Accidental);
      if (chord->AddNote(note)) held.Flats = flats;
    }
    if (!again) return chord;
  }
}

// Flips the first unmoved note at position in Held, not in the chord, so true means the chord must
// be built anew. A note whose two spellings share one place finds itself there and stays, giving
// false.
bool TStaffConverter::MoveEarlierNote(const TChordData& chord, int position, std::size_t before,
                                      std::vector<bool>& moved) {
  for (std::size_t k = 0; k < before; ++k) {
    THeldNote& other = Held[k];
    if (moved[k] || SpellKey(other.Key, other.Flats).Position != position) continue;
    if (chord.FindNoteAt(SpellKey(other.Key, !other.Flats).Position)) return false;
    other.Flats = !other.Flats;
    moved[k] = true;
    return true;
  }
  return false;
}

// Writes the longest piece that fits until the gap is closed, then lets the held notes go. A time
// not after Written changes nothing and keeps them held, which is how notes starting together
// gather into a chord.
void TStaffConverter::FillTo(int time, std::vector<THeldNote>* carried) {
  int gap = time - Written;
  if (gap <= 0) return;
  TNotatedItem* last = nullptr;
  while (gap > 0 && CanTakeMore()) {
    const TDurationValue* value = LargestDurationUpTo(gap);
    if (!value) break;
    std::unique_ptr<TNotatedItem> item = ItemFromHeldNotes(value->Code, value->Dotted);
    last = item.get();
    Staff.InsertItem(std::move(item), Staff.LastIndex());
    gap -= value->Ticks;
  }
  Written = time - gap;
  if (carried) *carried = Held;
  Held.clear();
  if (last) SetTieOut(*last, false);
}

void TStaffConverter::FillHoldingOn(int time, int endingKey) {
  if (time <= Written || Held.empty()) {
    FillTo(time);
    return;
  }
  // The chord may have moved a note to its other spelling: the tie follows that one.
  std::vector<THeldNote> sounding;
  FillTo(time, &sounding);
  TNotatedItem* last = Staff.GetItem(Staff.LastIndex() - 1);
  if (!last || !last->HasPitches()) return;
  std::erase_if(sounding, [&](const THeldNote& h) { return h.Key == endingKey; });
  // The last piece ties on every note that sounds on, and only those.
  for (int n = 0; n < last->GetNoteCount(); ++n) {
    TMusicNote& note = *last->GetNote(n);
    const bool goesOn = std::any_of(sounding.begin(), sounding.end(), [&](const THeldNote& h) {
      return SpellKey(h.Key, h.Flats).Position == note.Position;
    });
    if (goesOn) note.SetAttribute(TSongNote::TieOut);
  }
  for (THeldNote& held : sounding) held.Written = true;
  Held = std::move(sounding);
}

// The key must be in Held, as NoteOff has checked. The position is read first because the erase
// invalidates the iterator.
void TStaffConverter::EndHeldOn(int key) {
  const auto held =
      std::find_if(Held.begin(), Held.end(), [&](const THeldNote& h) { return h.Key == key; });
  const int position = SpellKey(held->Key, held->Flats).Position;
  Held.erase(held);
  TNotatedItem* last = Staff.GetItem(Staff.LastIndex() - 1);
  if (!last || !last->HasPitches()) return;
  if (TMusicNote* note = last->FindNoteAt(position)) note->ClearAttribute(TSongNote::TieOut);
}

bool TStaffConverter::NoteOn(int time, int key) {
  if (Instruction.TieLongerNotes)
    FillHoldingOn(GridTime(time), -1);
  else
    FillTo(GridTime(time));
  const bool held =
      std::any_of(Held.begin(), Held.end(), [&](const THeldNote& h) { return h.Key == key; });
  if (held || static_cast<int>(Held.size()) >= kMaxHeldNotes) return false;
  Held.push_back({key, KeySpelling < 0});
  return true;
}

void TStaffConverter::NoteOff(int time, int key) {
  const auto held =
      std::find_if(Held.begin(), Held.end(), [&](const THeldNote& h) { return h.Key == key; });
  if (held == Held.end()) return;
  // Held notes are written only when they end, so a held note has no piece yet: one that
  // ends where the writing stands still gets the shortest length. One held on from a
  // written piece has its length already.
  int t = GridTime(time);
  if (t <= Written && held->Written) {
    EndHeldOn(key);
    return;
  }
  // With Written and Quantum both 96, an end at 130 has grid time 96 but 132 by the finer
  // rounding: the note gets 36 ticks, or kShortestImportTicks if that is more.
  if (t <= Written) t = Written + std::max(kShortestImportTicks, SixtyFourthTime(time) - Written);
  if (Instruction.TieLongerNotes)
    FillHoldingOn(t, key);
  else
    FillTo(t);
}

void TStaffConverter::Pedal(int time, bool down) {
  if (down == PedalHeld) return;
  PedalHeld = down;
  // A pedal pressed while notes are held goes in without filling, so it stands before the item
  // those notes will become.
  if (Held.empty() || !down) FillTo(GridTime(time));
  Staff.InsertItem(std::make_unique<TSustainPedal>(down), Staff.LastIndex());
}

void TStaffConverter::Program(int time, int program) {
  // Staff programs count from 1, so MIDI program 0 is stored as 1. The first program change sets
  // the staff's patch even when ImportPatches is off.
  if (Staff.Patch.Program <= 0) Staff.Patch.Program = program + 1;
  if (!Instruction.ImportPatches) return;
  FillTo(GridTime(time));
  auto patch = std::make_unique<TPatchData>();
  patch->Patch.Program = program + 1;
  Staff.InsertItem(std::move(patch), Staff.LastIndex());
}

void TStaffConverter::KeySignature(int time, int sharps) {
  const int t = GridTime(time);
  if (sharps == 0 && t == 0) return;
  FillTo(t);
  // Keeps the loops below within seven entries. The remainder keeps its sign: 9 becomes 2, -8
  // becomes -1.
  if (sharps > 7 || sharps < -7) sharps %= 7;
  auto key = std::make_unique<TKeyData>();
  for (int i = 0; i < sharps; ++i)
    key->Sharps |= static_cast<uint16_t>(1u << TKeyData::kSharpOrder[i]);
  for (int i = 0; i < -sharps; ++i)
    key->Flats |= static_cast<uint16_t>(1u << TKeyData::kFlatOrder[i]);
  Staff.InsertItem(std::move(key), Staff.LastIndex());
  KeySpelling = sharps;
}

void TStaffConverter::ConvertNotes(const TSMFData& data, TImportProgress& progress) {
  if (Instruction.Track >= data.Tracks.size()) return;
  const TMidiSongEventBuf& events = data.Tracks[Instruction.Track]->Events;
  const int count = events.Count();
  int lastTime = 0;
  TZeroLengthNotes zeroLength;
  // Notes with no length end together once the notes struck with them are held: they make a
  // chord of the shortest length.
  std::vector<int> endingAtOnce;
  const auto endThem = [&](int time) {
    for (const int key : endingAtOnce) NoteOff(time, key);
    endingAtOnce.clear();
  };
  for (int i = 0; i < count && CanTakeMore(); ++i) {
    if (i % kCancelPollEvents == 0 && progress.Cancelled()) return;
    const TMidiEvent event = events.EventAt(i);
    if (!event.IsNoteStart() || event.Time != lastTime) endThem(lastTime);
    lastTime = event.Time;
    const bool noLength = zeroLength.Read(event);
    if (event.Kind() == kMidiKeySignature) {
      KeySignature(event.Time, event.KeySharps());
      continue;
    }
    if (!event.IsChannelMessage() || !(Instruction.ChannelMask & (1u << event.Channel()))) continue;
    const int key = event.Data1();
    if (event.IsNoteStart()) {
      if (!InKeyRange(key)) continue;
      if (NoteOn(event.Time, key) && noLength) endingAtOnce.push_back(key);
    } else if (event.IsNoteEnd()) {
      if (InKeyRange(key)) NoteOff(event.Time, key);
    } else if (event.MessageType() == kMidiController && key == kSustainController) {
      if (Instruction.ImportPedal) Pedal(event.Time, event.Data2() >= 64);
    } else if (event.MessageType() == kMidiProgramChange) {
      Program(event.Time, event.Data1());
    }
  }
  endThem(lastTime);
  // A note the track never ends is shown as ending with the track's last event.
  // Notes held on are ended one by one; each call ends at least the one it names.
  while (!Held.empty() && CanTakeMore()) NoteOff(lastTime, Held.front().Key);
}

// With no notes held, FillTo writes rests, and these carry each mark to its time.
void TStaffConverter::ConvertConductor(const TSMFData& data, TImportProgress& progress) {
  if (data.Tracks.empty()) return;
  const TMidiSongEventBuf& events = data.Tracks.front()->Events;
  const int count = events.Count();
  for (int i = 0; i < count && CanTakeMore(); ++i) {
    if (i % kCancelPollEvents == 0 && progress.Cancelled()) return;
    const TMidiEvent event = events.EventAt(i);
    switch (event.Kind()) {
      case kMidiTempo: {
        const uint32_t microseconds = event.TempoMicroseconds();
        if (microseconds == 0) break;  // no speed to show
        FillTo(GridTime(event.Time));
        // Microseconds per quarter become whole quarters per minute, cut rather than rounded:
        // 700,000 gives 85. A result of 6 is raised to 8.
        auto tempo = std::make_unique<TTempoData>(
            std::max(kSlowestTempo, static_cast<int>(kMicrosecondsPerMinute / microseconds)));
        tempo->TempoBase = kTempoBaseQuarter;
        Staff.InsertItem(std::move(tempo), Staff.LastIndex());
        break;
      }
      case kMidiTimeSignature: {
        FillTo(GridTime(event.Time));
        // A bar of no beats has no length: it counts as the out-of-range values do.
        const int beats = event.Payload[0] == 0 ? 4 : event.Payload[0];
        Staff.InsertItem(std::make_unique<TTimeSignatureData>(beats, event.Payload[1]),
                         Staff.LastIndex());
        break;
      }
      case kMidiKeySignature:
        KeySignature(event.Time, event.KeySharps());
        break;
      default:
        break;
    }
  }
}

}  // namespace ql
