#include "notation/item_clearance.h"

#include <algorithm>
#include <cstdlib>

#include "notation/chord.h"

namespace ql {

namespace {

const TMusicNote* SoundingPart(const TNotatedItem& item) {
  if (item.GetItemType() == kRestChordItem)
    return static_cast<const TRestChord&>(item).ChordPart.get();
  return item.IsNote() ? static_cast<const TMusicNote*>(&item) : nullptr;
}

}  // namespace

int ItemClearance(const TNotatedItem& item, int side) {
  const int own = side < 0 ? item.GetTopPosition() : item.GetBottomPosition();
  const TMusicNote* part = SoundingPart(item);
  if (!part) return own;
  const TMusicNote* note = side < 0 ? part->LastNote() : part->FirstNote();
  if (!note) return own;
  const int b = note->Position;
  const bool accent = part->HasAttribute(TSongNote::Accent);
  const bool stroke =
      part->HasAttribute(TSongNote::Staccato) || part->HasAttribute(TSongNote::Tenuto);
  // Each part of a split stem points away from the other, so the outer note's own stem counts.
  const int stemSign = part->HasSplitStem() ? note->StemSign() : part->StemSign();
  const bool towardStem = (side < 0) == (stemSign > 0);
  int reach;
  if (towardStem) {
    if (part->DurationCode == kDurationWhole) {
      reach = 2;
    } else {
      reach = part->FlagCount() + 8;
      if (part->HasAttribute(TSongNote::Grace)) reach /= 2;
      // A stem from beyond the centre line reaches across it.
      if ((side < 0 && b >= 0) || (side > 0 && b < 0)) reach = std::max(reach, std::abs(b) + 1);
    }
    if (part->TripletPart != kGroupPartNone) reach += 2;
    if (accent && stroke) reach += 2;
  } else {
    // Each mark beside the head takes two more steps: an accent with a staccato or tenuto
    // stands twice as far out as one of them.
    reach = 2 + (accent ? 2 : 0) + (stroke ? 2 : 0);
  }
  const int reached = b + side * reach;
  // A rest-chord's own rest may lie further out than its chord part.
  if (item.GetItemType() == kRestChordItem)
    return side < 0 ? std::min(reached, own) : std::max(reached, own);
  return reached;
}

}  // namespace ql
