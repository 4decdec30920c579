#include "import/readable/clef_choice.h"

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
// What one clef change costs, in ledger lines saved.
constexpr int kChangeCost = 12;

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

struct TBar {
  int Start = 1;               // index of its first item
  std::vector<int> Positions;  // of its heads, as the treble clef writes them
  bool TiedIn = false;         // a tie crosses into it: ties join heads at one position
};

bool TiesIn(const TNotatedItem& item) {
  for (int n = 0; n < item.GetNoteCount(); ++n)
    if (item.GetNote(n)->HasAttribute(TSongNote::TieIn)) return true;
  return false;
}

int Cost(const TBar& bar, int clef) {
  int cost = 0;
  for (int position : bar.Positions) {
    const int ledgers = LedgerLines(position + ClefOffset(clef));
    cost += ledgers >= kHardLedgers ? kHardWeight * ledgers : ledgers;
  }
  return cost;
}

std::vector<TBar> Bars(const TMusicStaff& staff) {
  std::vector<TBar> bars(1);
  int clef = kClefTreble;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kClefItem) clef = static_cast<const TClefData&>(item).ClefType;
    if (item.GetItemType() == kBarLineItem) {
      bars.push_back({i + 1, {}, false});
      continue;
    }
    if (item.IsDurational() && bars.back().Positions.empty() && TiesIn(item))
      bars.back().TiedIn = true;
    for (int n = 0; item.HasPitches() && n < item.GetNoteCount(); ++n)
      bars.back().Positions.push_back(item.GetNote(n)->Position - ClefOffset(clef));
  }
  return bars;
}

// The clef of each bar that costs least in all, changes included.
std::vector<int> CheapestClefs(const std::vector<TBar>& bars, std::size_t candidates) {
  const std::size_t n = bars.size();
  std::vector<std::array<int, 3>> total(n);
  std::vector<std::array<int, 3>> from(n);
  for (std::size_t b = 0; b < n; ++b) {
    for (std::size_t c = 0; c < candidates; ++c) {
      const int own = Cost(bars[b], kCandidates[c]);
      if (b == 0) {
        total[b][c] = own;
        from[b][c] = static_cast<int>(c);
        continue;
      }
      int best = INT_MAX;
      for (std::size_t p = 0; p < candidates; ++p) {
        if (p != c && bars[b].TiedIn) continue;
        const int via = total[b - 1][p] + (p == c ? 0 : kChangeCost);
        if (via < best) {
          best = via;
          from[b][c] = static_cast<int>(p);
        }
      }
      total[b][c] = best + own;
    }
  }
  std::vector<int> choice(n);
  std::size_t last = 0;
  for (std::size_t c = 1; c < candidates; ++c)
    if (total[n - 1][c] < total[n - 1][last]) last = c;
  for (std::size_t b = n; b-- > 0;) {
    choice[b] = kCandidates[last];
    last = static_cast<std::size_t>(from[b][last]);
  }
  return choice;
}

void PlaceHeads(TMusicStaff& staff, const std::vector<TBar>& bars, const std::vector<int>& clefs) {
  std::size_t bar = 0;
  int clef = kClefTreble;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    while (bar + 1 < bars.size() && bars[bar + 1].Start <= i) ++bar;
    TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kClefItem) clef = static_cast<TClefData&>(item).ClefType;
    if (!item.HasPitches()) continue;
    const int shift = ClefOffset(clefs[bar]) - ClefOffset(clef);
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
  const std::vector<TBar> bars = Bars(staff);
  const std::vector<int> clefs = CheapestClefs(bars, altoAllowed ? 3 : 2);
  PlaceHeads(staff, bars, clefs);

  // The clef at the start, then one wherever the choice changes; later bars first, so that
  // the bars' indices hold.
  for (std::size_t b = bars.size(); b-- > 1;) {
    if (clefs[b] != clefs[b - 1])
      staff.InsertItem(std::make_unique<TClefData>(static_cast<uint8_t>(clefs[b])), bars[b].Start);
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
