#include "import/readable/clef_choice.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <vector>

#include "import/format_steps.h"
#include "notation/audit.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

constexpr int kTopLine = -4;
constexpr int kBottomLine = 4;
// A head past two ledger lines is hard to read: it weighs like many.
constexpr int kHardLedgers = 3;
constexpr int kHardWeight = 10;
// What one clef change costs, in ledger lines saved; within a bar it interrupts more.
constexpr int kChangeCost = 12;
constexpr int kInnerChangeCost = 16;
// Beats a clef holds at least once set: no flicker between clefs.
constexpr int kHoldBeats = 3;

// An octave clef reads less easily than the plain one: a passage must stay far out for a
// few bars to take it, and the staff leaves it once the plain clef serves as well.
constexpr int kOctaveClefCost = 200;
constexpr int kOctaveHeadCost = 2;

// A clef and the octave it is written off by.
struct TClefKind {
  int Clef = kClefTreble;
  int Shift = kOctaveShiftNone;
  bool operator==(const TClefKind&) const = default;
};

constexpr TClefKind kTreble{kClefTreble, kOctaveShiftNone};
constexpr TClefKind kBass{kClefBass, kOctaveShiftNone};
constexpr TClefKind kAlto{kClefAlto, kOctaveShiftNone};
constexpr TClefKind kTrebleOctaveUp{kClefTreble, kOctaveShiftUp};
constexpr TClefKind kBassOctaveDown{kClefBass, kOctaveShiftDown};
constexpr TClefKind kTrebleOctaveDown{kClefTreble, kOctaveShiftDown};

std::vector<TClefKind> Candidates(TClefRange range) {
  switch (range) {
    case TClefRange::TrebleOctaveDown:
      return {kTrebleOctaveDown};
    case TClefRange::BassOctaveDown:
      return {kBassOctaveDown};
    case TClefRange::FreeWithAlto:
      return {kTreble, kBass, kAlto, kTrebleOctaveUp, kBassOctaveDown};
    case TClefRange::Free:
      break;
  }
  return {kTreble, kBass, kTrebleOctaveUp, kBassOctaveDown};
}

// Positions of one pitch under each clef, relative to the treble clef.
int ClefOffset(int clef) {
  switch (clef) {
    case kClefBass:
      return -12;
    case kClefAlto:
      return -6;
    case kClefTenor:
      return -8;
    default:
      return 0;
  }
}

// The same with the clef's octave: written an octave lower than it sounds, a pitch stands 7
// positions further down; an octave higher, 7 further up.
int KindOffset(const TClefKind& kind) {
  const int octave = kind.Shift == kOctaveShiftUp ? 7 : kind.Shift == kOctaveShiftDown ? -7 : 0;
  return ClefOffset(kind.Clef) + octave;
}

// A stretch where the clef may change: a bar, or a beat of one, or beats joined where a
// note holds across their boundary. A change within a bar waits for a beat with a note on it.
struct TSlot {
  int Start = 1;               // index of its first item
  std::vector<int> Positions;  // of its heads, as the treble clef writes them
  bool TiedIn = false;         // a tie crosses into it: ties join heads at one position
  bool BarStart = true;        // it begins a bar: a change there reads more easily
  int Beats = 1;               // how long it lasts, for how long a clef holds
  int BarBeats = 1;            // how long its bar lasts
};

bool TiesIn(const TNotatedItem& item) {
  for (int n = 0; n < item.GetNoteCount(); ++n)
    if (item.GetNote(n)->HasAttribute(TSongNote::TieIn)) return true;
  return false;
}

int Cost(const TSlot& slot, const TClefKind& kind, bool octaveOff) {
  int cost = 0;
  for (int position : slot.Positions) {
    if (octaveOff && kind.Shift != kOctaveShiftNone) cost += kOctaveHeadCost;
    const int ledgers = LedgerLines(position + KindOffset(kind));
    cost += ledgers >= kHardLedgers ? kHardWeight * ledgers : ledgers;
  }
  return cost;
}

std::vector<TSlot> Slots(const TMusicStaff& staff, bool compoundBeats) {
  std::vector<TSlot> slots(1);
  TClefKind clef;
  int beat = BeatLength(4, 2, compoundBeats);
  long long inBar = 0;      // ticks since the bar line
  long long slotStart = 0;  // of the last slot, in ticks since the bar line
  const auto close = [&] {
    const long long span = inBar - slotStart;
    slots.back().Beats = std::max(1, static_cast<int>((span + beat / 2) / beat));
  };
  for (int i = 1; i < staff.LastIndex(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    const int type = item.GetItemType();
    if (type == kClefItem) {
      const auto& data = static_cast<const TClefData&>(item);
      clef = {data.ClefType, data.OctaveShift};
    }
    if (type == kTimeSignatureItem) {
      const auto& signature = static_cast<const TTimeSignatureData&>(item);
      beat = BeatLength(signature.Beats, signature.BeatValue, compoundBeats);
    }
    if (type == kBarLineItem) {
      close();
      slots.push_back({i + 1, {}, false, true, 1, 1});
      inBar = 0;
      slotStart = 0;
      continue;
    }
    if (item.IsDurational()) {
      if (inBar > slotStart && inBar % beat == 0) {
        close();
        slots.push_back({i, {}, false, false, 1, 1});
        slotStart = inBar;
      }
      if (inBar == slotStart && TiesIn(item)) slots.back().TiedIn = true;
      inBar += item.GetDuration();
    }
    for (int n = 0; item.HasPitches() && n < item.GetNoteCount(); ++n)
      slots.back().Positions.push_back(item.GetNote(n)->Position - KindOffset(clef));
  }
  close();
  for (std::size_t first = 0; first < slots.size();) {
    std::size_t end = first + 1;
    int beats = slots[first].Beats;
    for (; end < slots.size() && !slots[end].BarStart; ++end) beats += slots[end].Beats;
    for (; first < end; ++first) slots[first].BarBeats = beats;
  }
  return slots;
}

// The clef of each slot that costs least in all, changes included, where a clef once set
// holds for kHoldBeats beats, or a bar where bars are shorter.
std::vector<TClefKind> CheapestClefs(const std::vector<TSlot>& slots,
                                     const std::vector<TClefKind>& candidates) {
  constexpr std::size_t kHolds = kHoldBeats + 1;
  const std::size_t states = candidates.size() * kHolds;
  const auto state = [](std::size_t clef, int held) {
    return static_cast<int>(clef * kHolds) + held;
  };
  // An instrument written an octave off has that clef alone: it costs nothing extra.
  const auto entering = [&](std::size_t c) {
    return candidates[c].Shift == kOctaveShiftNone || candidates.size() == 1 ? 0 : kOctaveClefCost;
  };
  const std::size_t n = slots.size();
  std::vector<std::vector<int>> total(n, std::vector<int>(states, INT_MAX));
  std::vector<std::vector<int>> from(n, std::vector<int>(states, -1));
  for (std::size_t b = 0; b < n; ++b) {
    const int beats = std::min(kHoldBeats, slots[b].Beats);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const int own = Cost(slots[b], candidates[c], candidates.size() > 1);
      if (b == 0) {
        total[b][static_cast<std::size_t>(state(c, beats))] = own + entering(c);
        continue;
      }
      for (std::size_t p = 0; p < candidates.size(); ++p) {
        for (int held = 1; held <= kHoldBeats; ++held) {
          const int before = total[b - 1][static_cast<std::size_t>(state(p, held))];
          if (before == INT_MAX) continue;
          int to = 0;
          int via = before;
          if (p == c) {
            to = state(c, std::min(kHoldBeats, held + slots[b].Beats));
          } else {
            if (held < std::min(kHoldBeats, slots[b - 1].BarBeats) || slots[b].TiedIn) continue;
            to = state(c, beats);
            via += (slots[b].BarStart ? kChangeCost : kInnerChangeCost) + entering(c);
          }
          int& best = total[b][static_cast<std::size_t>(to)];
          if (via + own < best) {
            best = via + own;
            from[b][static_cast<std::size_t>(to)] = state(p, held);
          }
        }
      }
    }
  }
  // The last clef holds for long enough too, unless the whole staff is shorter than that.
  int last = -1;
  const std::vector<int>& end = total[n - 1];
  for (int pass = 0; pass < 2 && last < 0; ++pass)
    for (std::size_t c = 0; c < candidates.size(); ++c)
      for (int held = pass == 0 ? kHoldBeats : 1; held <= kHoldBeats; ++held) {
        const auto at = static_cast<std::size_t>(state(c, held));
        if (end[at] != INT_MAX && (last < 0 || end[at] < end[static_cast<std::size_t>(last)]))
          last = static_cast<int>(at);
      }
  std::vector<TClefKind> choice(n);
  for (std::size_t b = n; b-- > 0;) {
    choice[b] = candidates[static_cast<std::size_t>(last) / kHolds];
    last = from[b][static_cast<std::size_t>(last)];
  }
  return choice;
}

void PlaceHeads(TMusicStaff& staff, const std::vector<TSlot>& slots,
                const std::vector<TClefKind>& clefs) {
  std::size_t slot = 0;
  TClefKind clef;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    while (slot + 1 < slots.size() && slots[slot + 1].Start <= i) ++slot;
    TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kClefItem) {
      const auto& data = static_cast<const TClefData&>(item);
      clef = {data.ClefType, data.OctaveShift};
    }
    if (!item.HasPitches()) continue;
    const int shift = KindOffset(clefs[slot]) - KindOffset(clef);
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      TMusicNote& note = *item.GetNote(n);
      note.SetStaffPosition(note.Position + shift);
    }
    static_cast<TSongNote&>(item).ArrangeChord();
  }
}

}  // namespace

TClefRange InstrumentClefRange(int program, const std::string& name) {
  constexpr int kFirstGuitar = 24;
  constexpr int kFirstBass = 32;
  constexpr int kLastBass = 39;
  constexpr int kViola = 41;
  if (program >= kFirstGuitar && program < kFirstBass) return TClefRange::TrebleOctaveDown;
  if (program >= kFirstBass && program <= kLastBass) return TClefRange::BassOctaveDown;
  if (program == kViola) return TClefRange::FreeWithAlto;
  // A tenor voice, not a tenor instrument: the tenor saxophone reads the plain treble clef.
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr const char* kTenorInstruments[] = {"sax",   "trombone", "horn",     "drum",
                                                      "tom",   "tuba",     "recorder", "viol",
                                                      "banjo", "guitar",   "clarinet", "bass"};
  if (lower.find("tenor") == std::string::npos) return TClefRange::Free;
  for (const char* instrument : kTenorInstruments)
    if (lower.find(instrument) != std::string::npos) return TClefRange::Free;
  return TClefRange::TrebleOctaveDown;
}

int LedgerLines(int position) {
  if (position < kTopLine) return (kTopLine - position) / 2;
  if (position > kBottomLine) return (position - kBottomLine) / 2;
  return 0;
}

void ChooseClefs(TMusicStaff& staff, TClefRange range, bool compoundBeats) {
  const std::vector<TSlot> slots = Slots(staff, compoundBeats);
  const std::vector<TClefKind> clefs = CheapestClefs(slots, Candidates(range));
  PlaceHeads(staff, slots, clefs);

  // The clef at the start, then one wherever the choice changes: before the bar line where a
  // bar starts with it. Later slots first, so that the slots' indices hold.
  const auto clefItem = [](const TClefKind& kind) {
    return std::make_unique<TClefData>(static_cast<uint8_t>(kind.Clef),
                                       static_cast<uint8_t>(kind.Shift));
  };
  for (std::size_t b = slots.size(); b-- > 1;) {
    if (clefs[b] == clefs[b - 1]) continue;
    const int at = slots[b].BarStart ? slots[b].Start - 1 : slots[b].Start;
    staff.InsertItem(clefItem(clefs[b]), at);
  }
  if (staff.GetItem(1)->GetItemType() == kClefItem) {
    auto& first = static_cast<TClefData&>(*staff.GetItem(1));
    first.SetClefType(clefs[0].Clef);
    first.OctaveShift = static_cast<uint8_t>(clefs[0].Shift);
  } else {
    staff.InsertItem(clefItem(clefs[0]), 1);
  }

  // Stems and beams were set for the heads where they stood.
  for (const auto& item : staff.Items) {
    auto* note = dynamic_cast<TSongNote*>(item.get());
    if (!note) continue;
    note->SetBeamPart(kGroupPartNone);
    note->SetStemDirection(kStemDefault);
  }
  BeamByBeats(staff, compoundBeats);
  AuditStaff(staff);
}

}  // namespace ql
