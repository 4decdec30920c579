/*
 * Walks a staff once, counting ticks from each bar line, and at the start of a half bar in 4/4
 * tests whether the next four items are two beamed pairs of plain eighths. If so, the four get one
 * beam and one stem direction. The test reads the beam parts and stems already on the notes, so
 * those must be set before; the staff is audited only when something was joined.
 */
#include "import/readable/half_bar_beams.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "notation/audit.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

constexpr int kCommonTimeBar = 768;
constexpr int kHalfBar = 384;

// The length must be 96 ticks besides the eighth's code, so that four such notes fill the 384 of a
// half bar exactly.
bool PlainEighth(const TNotatedItem& item) {
  if (!item.HasPitches() || item.HasRest()) return false;
  const auto& note = static_cast<const TSongNote&>(item);
  return note.DurationCode == kDurationEighth && !note.IsDotted() &&
         note.TripletPart == kGroupPartNone && !note.HasAttribute(TSongNote::Grace) &&
         note.GetDuration() == kHalfBar / 4;
}

// The four items of a half bar from index first, when they are two beamed pairs of eighths.
bool TwoBeamedPairs(const TMusicStaff& staff, int first, bool sameStems) {
  static constexpr std::array<int, 4> kPairs = {kGroupPartFirst, kGroupPartEnd, kGroupPartFirst,
                                                kGroupPartEnd};
  if (first + 3 >= staff.LastIndex()) return false;
  for (int k = 0; k < 4; ++k) {
    const TNotatedItem& item = *staff.GetItem(first + k);
    if (!item.IsDurational() || !PlainEighth(item)) return false;
    const auto& note = static_cast<const TSongNote&>(item);
    if (note.BeamPart != kPairs[static_cast<std::size_t>(k)] || note.HasSplitStem()) return false;
    if (sameStems &&
        note.StemDirection != static_cast<const TSongNote&>(*staff.GetItem(first)).StemDirection)
      return false;
  }
  return true;
}

// One stem direction for the joined beam: away from the head farthest from the middle line.
int CommonStem(const TMusicStaff& staff, int first) {
  // Positions are negative above the middle line. Heads at 2 and then -3 leave -3 as the farthest,
  // so the stem goes down; at equal distances the first head found holds, and heads all on the
  // line give a stem up.
  int farthest = 0;
  for (int k = 0; k < 4; ++k) {
    const TNotatedItem& item = *staff.GetItem(first + k);
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      const int position = item.GetNote(n)->Position;
      if (std::abs(position) > std::abs(farthest)) farthest = position;
    }
  }
  return farthest < 0 ? kStemDown : kStemUp;
}

}  // namespace

void BeamEighthsByHalfBars(TMusicStaff& staff, bool keepStems) {
  bool commonTime = true;
  int inBar = 0;  // ticks since the bar line
  bool changed = false;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kTimeSignatureItem) {
      const auto& signature = static_cast<const TTimeSignatureData&>(item);
      // Both tests are needed: a bar of 2/2 also lasts 768 ticks, but has two beats.
      commonTime = signature.Beats == 4 && signature.BarTicks() == kCommonTimeBar;
    }
    if (item.GetItemType() == kBarLineItem) inBar = 0;
    if (!item.IsDurational()) continue;
    if (commonTime && inBar % kHalfBar == 0 && TwoBeamedPairs(staff, i, keepStems)) {
      const int stem =
          keepStems ? static_cast<const TSongNote&>(item).StemDirection : CommonStem(staff, i);
      for (int k = 0; k < 4; ++k) {
        auto& note = static_cast<TSongNote&>(*staff.GetItem(i + k));
        note.SetStemDirection(stem);
        // First, End, First, End becomes First, Middle, Middle, End; the outer two keep the parts
        // they have.
        if (k == 1 || k == 2) note.SetBeamPart(kGroupPartMiddle);
        note.ArrangeChord();
      }
      changed = true;
    }
    inBar += item.GetDuration();
  }
  if (changed) AuditStaff(staff);
}

}  // namespace ql
