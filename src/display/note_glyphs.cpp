/*
 * Turns a note's stored attributes into glyph indexes and widths, so that layout measures a head
 * by the same glyph the painter draws. The entry helpers bound a line's entries and lead from an
 * entry back to its durational item, which the glyph and spacing functions take. Nothing here
 * draws or keeps state; widths come from the painter at its current staff space.
 */
#include "display/note_glyphs.h"

#include <algorithm>
#include <functional>

#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

int LineEntryCount(const TStaffDrawInfo& info) {
  return std::clamp(info.EntryCount, 0, static_cast<int>(info.Entries.size()));
}

int LineEntryIndex(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  // std::less orders pointers even when entry lies outside the array, where a plain < gives no
  // dependable answer. The index is computed only once entry is known to be inside.
  const std::less<const TLayoutEntry*> before;
  const TLayoutEntry* first = info.Entries.data();
  if (before(&entry, first) || !before(&entry, first + LineEntryCount(info))) return -1;
  return info.EntryIndexOf(entry);
}

const TSongNote* SongNoteOf(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  if (!info.Staff || entry.LineStart) return nullptr;
  const TNotatedItem* item = info.Staff->GetItem(entry.ItemIndex);
  return item && item->IsDurational() ? static_cast<const TSongNote*>(item) : nullptr;
}

int HeadGlyph(const TSongNote& note) {
  if (note.HasAttribute(TSongNote::Grace)) return kGlyphGraceHead;
  // A chord's heads are its notes'; the chord itself is measured with the plain head.
  int shape = kHeadNormal;
  // HeadShape belongs to TMusicNote, so the item type must be checked before the cast.
  if (note.GetItemType() == kMusicNoteItem) shape = static_cast<const TMusicNote&>(note).HeadShape;
  if (shape != kHeadNormal) {
    // The circled cross has no open form: held that long it is an x head like the others.
    switch (note.DurationCode) {
      case kDurationWhole:
        return kGlyphCrossWholeHead;
      case kDurationHalf:
        return kGlyphCrossHalfHead;
      default:
        return shape == kHeadCircledCross ? kGlyphCircledCrossHead : kGlyphCrossHead;
    }
  }
  switch (note.DurationCode) {
    case kDurationWhole:
      return kGlyphWholeHead;
    case kDurationHalf:
      return kGlyphHalfHead;
    default:
      return kGlyphFilledHead;
  }
}

int AccidentalGlyph(const TMusicNote& note) {
  if (note.HasAttribute(TSongNote::TieIn)) return kGlyphNone;
  switch (note.Accidental) {
    case kAccidentalSharp:
      return kGlyphSharp;
    case kAccidentalFlat:
      return kGlyphFlat;
    case kAccidentalNatural:
      return kGlyphNatural;
    case kAccidentalDoubleSharp:
      return kGlyphDoubleSharp;
    case kAccidentalDoubleFlat:
      return kGlyphDoubleFlat;
    default:
      return kGlyphNone;
  }
}

int RestGlyph(int durationCode) {
  // Code 2 gives 13 + 2 = 15, the quarter rest; code 9 is held at 6 and gives 19.
  return kGlyphWholeRest + std::clamp(durationCode, 0, kGlyph64thRest - kGlyphWholeRest);
}

// With a head 12 wide and a dot 4 wide, a dotted half in proportional spacing gets 6 + 4 * 18 =
// 78, or 6 + 4 * 12 = 54 inside a triplet. Grace notes and values shorter than a quarter get room
// for their dots alone.
int DurationSpace(const TStaffDrawInfo& info, const TSongNote& item) {
  const TMusicFonts& painter = info.Painter();
  int length = item.HasAttribute(TSongNote::Grace) ? 0 : HeadUnit(painter);
  int dots = 0;
  if (item.IsDotted()) {
    const int dot = painter.GlyphWidth(kGlyphDot);
    dots = dot * 3 / 2;
    length = length * 3 / 2;
    if (item.HasAttribute(TSongNote::DoubleDotted)) dots += dot * 3 / 2;
  }
  if (!info.Score().ProportionalSpacing()) return dots;
  if (item.TripletPart != kGroupPartNone) length = length * 2 / 3;
  switch (item.DurationCode) {
    case kDurationWhole:
      return dots + 8 * length;
    case kDurationHalf:
      return dots + 4 * length;
    case kDurationQuarter:
      return dots + length;
    default:
      return dots;
  }
}

}  // namespace ql
