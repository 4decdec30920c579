#include "import/readable/clef_choice.h"

#include <algorithm>
#include <array>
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

constexpr std::array<int, 3> kCandidates = {kClefTreble, kClefBass, kClefAlto};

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

int Cost(const TSlot& slot, int clef) {
  int cost = 0;
  for (int position : slot.Positions) {
    const int ledgers = LedgerLines(position + ClefOffset(clef));
    cost += ledgers >= kHardLedgers ? kHardWeight * ledgers : ledgers;
  }
  return cost;
}

std::vector<TSlot> Slots(const TMusicStaff& staff, bool compoundBeats) {
  std::vector<TSlot> slots(1);
  int clef = kClefTreble;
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
    if (type == kClefItem) clef = static_cast<const TClefData&>(item).ClefType;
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
      slots.back().Positions.push_back(item.GetNote(n)->Position - ClefOffset(clef));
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
std::vector<int> CheapestClefs(const std::vector<TSlot>& slots, std::size_t candidates) {
  constexpr int kStates = 3 * (kHoldBeats + 1);
  const auto state = [](std::size_t clef, int held) {
    return static_cast<int>(clef) * (kHoldBeats + 1) + held;
  };
  const std::size_t n = slots.size();
  std::vector<std::array<int, kStates>> total(n);
  std::vector<std::array<int, kStates>> from(n);
  for (std::size_t b = 0; b < n; ++b) {
    total[b].fill(INT_MAX);
    from[b].fill(-1);
    const int beats = std::min(kHoldBeats, slots[b].Beats);
    for (std::size_t c = 0; c < candidates; ++c) {
      const int own = Cost(slots[b], kCandidates[c]);
      if (b == 0) {
        total[b][state(c, beats)] = own;
        continue;
      }
      for (std::size_t p = 0; p < candidates; ++p) {
        for (int held = 1; held <= kHoldBeats; ++held) {
          const int before = total[b - 1][state(p, held)];
          if (before == INT_MAX) continue;
          int to = 0;
          int via = before;
          if (p == c) {
            to = state(c, std::min(kHoldBeats, held + slots[b].Beats));
          } else {
            if (held < std::min(kHoldBeats, slots[b - 1].BarBeats) || slots[b].TiedIn) continue;
            to = state(c, beats);
            via += slots[b].BarStart ? kChangeCost : kInnerChangeCost;
          }
          if (via + own < total[b][to]) {
            total[b][to] = via + own;
            from[b][to] = state(p, held);
          }
        }
      }
    }
  }
  // The last clef holds for long enough too, unless the whole staff is shorter than that.
  int last = -1;
  for (int pass = 0; pass < 2 && last < 0; ++pass)
    for (std::size_t c = 0; c < candidates; ++c)
      for (int held = pass == 0 ? kHoldBeats : 1; held <= kHoldBeats; ++held) {
        const int at = state(c, held);
        if (total[n - 1][at] != INT_MAX && (last < 0 || total[n - 1][at] < total[n - 1][last]))
          last = at;
      }
  std::vector<int> choice(n);
  for (std::size_t b = n; b-- > 0;) {
    choice[b] = kCandidates[static_cast<std::size_t>(last / (kHoldBeats + 1))];
    last = from[b][static_cast<std::size_t>(last)];
  }
  return choice;
}

void PlaceHeads(TMusicStaff& staff, const std::vector<TSlot>& slots,
                const std::vector<int>& clefs) {
  std::size_t slot = 0;
  int clef = kClefTreble;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    while (slot + 1 < slots.size() && slots[slot + 1].Start <= i) ++slot;
    TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kClefItem) clef = static_cast<TClefData&>(item).ClefType;
    if (!item.HasPitches()) continue;
    const int shift = ClefOffset(clefs[slot]) - ClefOffset(clef);
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      TMusicNote& note = *item.GetNote(n);
      note.SetStaffPosition(note.Position + shift);
    }
    static_cast<TSongNote&>(item).ArrangeChord();
  }
}

}  // namespace

int LedgerLines(int position) {
  if (position < kTopLine) return (kTopLine - position) / 2;
  if (position > kBottomLine) return (position - kBottomLine) / 2;
  return 0;
}

void ChooseClefs(TMusicStaff& staff, bool altoAllowed, bool compoundBeats) {
  const std::vector<TSlot> slots = Slots(staff, compoundBeats);
  const std::vector<int> clefs = CheapestClefs(slots, altoAllowed ? 3 : 2);
  PlaceHeads(staff, slots, clefs);

  // The clef at the start, then one wherever the choice changes; later slots first, so that
  // the slots' indices hold.
  for (std::size_t b = slots.size(); b-- > 1;) {
    if (clefs[b] != clefs[b - 1])
      staff.InsertItem(std::make_unique<TClefData>(static_cast<uint8_t>(clefs[b])), slots[b].Start);
  }
  if (staff.GetItem(1)->GetItemType() == kClefItem)
    static_cast<TClefData&>(*staff.GetItem(1)).SetClefType(clefs[0]);
  else
    staff.InsertItem(std::make_unique<TClefData>(static_cast<uint8_t>(clefs[0])), 1);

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
