// The drawing slots of rests and rest-chords.
#include <algorithm>

#include "display/note_glyphs.h"
#include "notation/chord.h"
#include "notation/item_clearance.h"

namespace ql {

int TRestNote::TrailingSpace(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  const int space = TSongNote::TrailingSpace(info, entry);
  return HasAttribute(Grace) ? space : space + HeadUnit(info.Painter());
}

int TRestNote::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  return NoteOffset(info, entry) + info.Painter().GlyphWidth(RestGlyph(DurationCode));
}

namespace {

constexpr int kLowerLayerRestDrop = 4;

// Positions from a rest's own position to the edge of its glyph toward its notes, with a
// step to spare: a quarter rest is the tallest of those that take part in chords.
int RestHalfHeight(const TRestNote& rest) {
  return rest.DurationCode == kDurationQuarter ? 4 : 3;
}

// How far a rest-chord's rest moves to clear the notes it stands with: below them for a
// stem down (s <= 0), above them otherwise, unless they are far enough away already. The
// notes' stem counts as well when it points at the rest: a rest kept clear of the heads
// alone would have the stem run through it, where engravers move the rest of the other
// voice out past the stem's end.
int RestChordOffset(const TRestNote& rest, const TMusicNote& part, int position) {
  const bool stem = part.DurationCode != kDurationWhole && !part.HasSplitStem();
  if (rest.StemSign() <= 0) {
    const TMusicNote* lowest = part.FirstNote();
    if (!lowest) return 0;
    int f = lowest->Position;
    if (rest.DurationCode == kDurationQuarter) f += 1;
    if (rest.DurationCode == kDurationThirtysecond || rest.DurationCode == kDurationSixtyfourth)
      f += 2;
    const int offset = f < -4 ? 0 : f + 5;
    if (!stem || part.StemSign() > 0) return offset;
    return std::max(offset, ItemClearance(part, 1) + RestHalfHeight(rest) - position);
  }
  const TMusicNote* highest = part.LastNote();
  if (!highest) return 0;
  const int f = highest->Position;
  const int offset = f - position > 4 ? 0 : f - position - 5;
  if (!stem || part.StemSign() <= 0) return offset;
  return std::min(offset, ItemClearance(part, -1) - RestHalfHeight(rest) - position);
}

void DrawRest(TStaffDrawInfo& info, const TRestNote& rest, const TMusicNote* part,
              const TLayoutEntry& entry, int x) {
  TMusicFonts& painter = info.Painter();
  const int glyph = RestGlyph(rest.DurationCode);
  const int position = rest.GetStaffPosition();
  int offset = part ? RestChordOffset(rest, *part, position) : 0;
  // A rest of a layer drawn onto the staff above, left where the song puts rests by
  // default, sits two spaces lower, clear of the upper layer's stems.
  if (!part && rest.RestOffset == 0 && info.Owner && !info.Owner->StartsRow(info.ViewIndex))
    offset = kLowerLayerRestDrop;

  int restX = x + rest.NoteOffset(info, entry);
  if (rest.HasExplicitLength() && info.Staff && LineEntryIndex(info, entry) >= 0) {
    // A rest lasting its bar stands in the middle of the space it has there.
    int before = 0;
    int after = 0;
    info.AlignedGapAround(entry, before, after);
    restX = x + before + (after - before) / 2 - painter.GlyphWidth(kGlyphWholeRest) / 2;
  }
  painter.DrawGlyph(glyph, restX, position + offset);

  if (rest.IsDotted()) {
    const int dot = painter.GlyphWidth(kGlyphDot);
    const int width = painter.GlyphWidth(glyph);
    const int dotPosition = offset + rest.RestOffset;
    painter.DrawGlyph(kGlyphDot, static_cast<int>(0.35 * dot + restX + width + 1), dotPosition);
    if (rest.HasAttribute(TSongNote::DoubleDotted))
      painter.DrawGlyph(kGlyphDot, static_cast<int>(0.25 * dot + restX + width + dot + 1 + 1),
                        dotPosition);
  }
}

}  // namespace

void TRestNote::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  DrawRest(info, *this, nullptr, entry, x);
}

void TRestChord::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  DrawRest(info, *this, ChordPart.get(), entry, x);
  if (ChordPart) ChordPart->Draw(info, entry, x);
}

}  // namespace ql
