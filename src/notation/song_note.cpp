/*
 * Holds the written state of notes and rests and derives from it what playing and drawing ask for:
 * length, stem and curve directions, flags, accidental width, lyric use. A shared base keeps the
 * duration code, attribute bits and group parts, and the rest and note types override or extend
 * its answers. Most setters cut a value to its field's width, while getters compute afresh from
 * the fields, so nothing needs refreshing after a change. Several directions live in two places,
 * an attribute bit saying that one was chosen and a flag saying which.
 */
#include "notation/song_note.h"

#include <algorithm>
#include <cstdint>

namespace ql {

namespace {

// Keeps the low bits only, so a value too large wraps instead of clamping: with width 4, 17
// becomes 1 and -1 becomes 15.
uint8_t Bits(int value, int width) {
  return static_cast<uint8_t>(value & ((1 << width) - 1));
}

uint16_t AttributeMask(int bit) {
  return static_cast<uint16_t>(1u << bit);
}

// Saturates at the ends of int8_t, unlike Bits: 200 is stored as 127, not wrapped to a negative
// position.
int8_t ClampedPosition(int position) {
  return static_cast<int8_t>(std::clamp(position, -128, 127));
}

bool IsAttributeBit(int bit) {
  return bit >= 0 && bit < TSongNote::kAttributeCount;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TSongNote

TSongNote::TSongNote(int durationCode, uint16_t attributes)
    : Attributes(attributes), DurationCode(Bits(durationCode, 4)) {}

// Each level copies its own part after its base's, as far as the source shares the type, so a rest
// copying from a note still takes the duration and attributes. The lyric syllable setting is not
// carried over.
void TSongNote::CopyAttributes(const TNotatedItem& from) {
  TNotatedItem::CopyAttributes(from);
  if (!from.IsDurational()) return;
  const auto* source = dynamic_cast<const TSongNote*>(&from);
  if (!source) return;
  DurationCode = source->DurationCode;
  Attributes = source->Attributes;
  BeamPart = source->BeamPart;
  TripletPart = source->TripletPart;
  StemDirection = source->StemDirection;
  SlurDown = source->SlurDown;
  ExtraAccidentalSpacing = source->ExtraAccidentalSpacing;
  ExtraNoteSpacing = source->ExtraNoteSpacing;
}

// Dots extend the written length before the triplet takes two thirds, rounded down. A written
// length of 96 gives 144 dotted, 168 double dotted and 64 as a plain triplet member. A grace note
// takes no time, whatever else it carries.
int TSongNote::GetDuration() const {
  const int written = kTicksPerWhole >> DurationCode;
  int ticks = written;
  if (HasAttribute(Dotted)) ticks += written / 2;
  if (HasAttribute(DoubleDotted)) ticks += written / 2 + written / 4;
  if (HasAttribute(Grace)) return 0;
  if (TripletPart != kGroupPartNone) ticks = ticks * 2 / 3;
  return ticks;
}

void TSongNote::SetDurationCode(int code) {
  DurationCode = Bits(code, 4);
}

// The mark set last wins: setting Tenuto removes Staccato. The constructor and CopyAttributes
// store the whole word without this check.
void TSongNote::SetAttribute(int bit) {
  if (!IsAttributeBit(bit)) return;
  Attributes |= AttributeMask(bit);
  // Each of these pairs names two marks of which a note carries one at most.
  static constexpr struct {
    int Set, Cleared;
  } kExclusions[] = {
      {Dotted, DoubleDotted}, {DoubleDotted, Dotted},     {Staccato, Tenuto},
      {Tenuto, Staccato},     {Attribute10, Attribute11}, {Attribute11, Attribute10},
  };
  for (const auto& exclusion : kExclusions) {
    if (exclusion.Set == bit) ClearAttribute(exclusion.Cleared);
  }
}

void TSongNote::ClearAttribute(int bit) {
  if (!IsAttributeBit(bit)) return;
  Attributes = static_cast<uint16_t>(Attributes & ~AttributeMask(bit));
}

bool TSongNote::HasAttribute(int bit) const {
  return IsAttributeBit(bit) && (Attributes & AttributeMask(bit)) != 0;
}

void TSongNote::SetGroupPart(int kind, int part) {
  if (kind == kGroupBeam) SetBeamPart(part);
  if (kind == kGroupTriplet) SetTripletPart(part);
}

void TSongNote::SetBeamPart(int part) {
  BeamPart = Bits(part, 2);
}

void TSongNote::SetTripletPart(int part) {
  TripletPart = Bits(part, 2);
}

void TSongNote::SetStemDirection(int direction) {
  StemDirection = Bits(direction, 2);
}

void TSongNote::SetStemDirectionBySign(int sign) {
  SetStemDirection(sign == 0 ? kStemDefault : (sign < 0 ? kStemDown : kStemUp));
}

void TSongNote::SetExtraAccidentalSpacing(int units) {
  ExtraAccidentalSpacing = Bits(units, 4);
}

void TSongNote::SetExtraNoteSpacing(int units) {
  ExtraNoteSpacing = Bits(units, 4);
}

void TSongNote::SetLyricSyllable(int syllable) {
  LyricSyllable = Bits(syllable, 2);
}

// Positions grow downward, so a default stem points up only below position 0; at 0 itself it
// points down.
int TSongNote::StemSign() const {
  if (StemDirection == kStemUp) return 1;
  if (StemDirection == kStemDefault && GetStaffPosition() > 0) return 1;
  return -1;
}

int TSongNote::SlurDirection() const {
  if (!HasAttribute(SlurDirectionSet)) return kCurveDerived;
  return SlurDown ? kCurveDown : kCurveUp;
}

// Going back to derived clears only the attribute bit; SlurDown keeps its old value, which
// SlurDirection then ignores. Any other unknown direction changes nothing.
void TSongNote::SetSlurDirection(int direction) {
  if (direction == kCurveDerived) {
    ClearAttribute(SlurDirectionSet);
  } else if (direction == kCurveUp || direction == kCurveDown) {
    SetAttribute(SlurDirectionSet);
    SlurDown = direction == kCurveDown;
  }
}

bool TSongNote::TakesLyric() const {
  if (LyricSyllable == kSyllableAlways) return true;
  if (LyricSyllable == kSyllableNever) return false;
  return TakesLyricByDefault();
}

// ---------------------------------------------------------------------------------------
// TRestNote

void TRestNote::CopyAttributes(const TNotatedItem& from) {
  TSongNote::CopyAttributes(from);
  if (!from.HasRest()) return;
  const auto* source = dynamic_cast<const TRestNote*>(&from);
  if (!source) return;
  LengthWord = source->LengthWord;
  RestOffset = source->RestOffset;
}

// Smaller positions lie higher on the staff, so a whole rest sits two steps above its offset and a
// sixty-fourth three below.
int TRestNote::GetStaffPosition() const {
  // Each rest glyph hangs from its own line.
  switch (DurationCode) {
    case kDurationWhole:
      return RestOffset - 2;
    case kDurationEighth:
      return RestOffset - 1;
    case kDurationSixteenth:
    case kDurationThirtysecond:
      return RestOffset + 1;
    case kDurationSixtyfourth:
      return RestOffset + 3;
    default:
      return RestOffset;
  }
}

// An explicit length replaces the whole calculation: dots, triplet and grace no longer count.
int TRestNote::GetDuration() const {
  return HasExplicitLength() ? ExplicitLength() : TSongNote::GetDuration();
}

// The product is taken in 64 bits so that a large count cannot overflow before the clamp; a
// negative count gives 0.
void TRestNote::SetExplicitLength(int count, int durationCode) {
  const int64_t unit = kTicksPerWhole >> Bits(durationCode, 4);
  const int64_t ticks = std::clamp(int64_t{count} * unit, int64_t{0}, int64_t{kMaxExplicitLength});
  // The ticks sit above a low bit that is always set here, so 96 ticks are stored as 193 and an
  // explicit length of 0 as 1, distinct from an empty word.
  LengthWord = static_cast<uint16_t>(ticks * 2 + 1);
}

// The range is -2048 to 2047; beyond it the offset wraps, so 2048 becomes -2048.
void TRestNote::SetRestOffset(int offset) {
  // Shift the 12-bit field to the top of the word and back to extend its sign.
  RestOffset = static_cast<int16_t>(static_cast<int16_t>((offset & 0x0FFF) << 4) >> 4);
}

// ---------------------------------------------------------------------------------------
// TMusicNote

TMusicNote::TMusicNote(int position, int durationCode, uint16_t attributes, int accidental)
    : TSongNote(durationCode, attributes), Position(ClampedPosition(position)) {
  SetAccidental(accidental);
  // Taken from the clamped position once; SetStaffPosition does not update it later.
  TieDown = Position >= 0;
}

// The position and the accidental stay the note's own.
void TMusicNote::CopyAttributes(const TNotatedItem& from) {
  TSongNote::CopyAttributes(from);
  if (!from.IsNote()) return;
  const auto* source = dynamic_cast<const TMusicNote*>(&from);
  if (!source) return;
  TieDown = source->TieDown;
  HeadShape = source->HeadShape;
}

TMusicNote* TMusicNote::GetNote(int i) const {
  return i == 0 ? Self() : nullptr;
}

TMusicNote* TMusicNote::FindNoteAt(int position) const {
  return Position == position ? Self() : nullptr;
}

void TMusicNote::SetStaffPosition(int position) {
  Position = ClampedPosition(position);
}

// Compares just the first and last notes, by their final ticks rather than their duration codes;
// without either the answer is false.
bool TMusicNote::HasMixedDurations() const {
  const TMusicNote* first = FirstNote();
  const TMusicNote* last = LastNote();
  return first && last && first->GetDuration() != last->GetDuration();
}

int TMusicNote::AccidentalColumns() const {
  // The extra spacing counts even for a tied note. With 3 extra units a double flat gives 5,
  // another accidental 4.
  int columns = ExtraAccidentalSpacing;
  // The note a tie reaches repeats its partner's pitch and shows no accidental.
  if (HasAttribute(TieIn)) return columns;
  if (Accidental == kAccidentalDoubleFlat) return columns + 2;
  if (Accidental != kAccidentalNone) return columns + 1;
  return columns;
}

bool TMusicNote::TakesLyricByDefault() const {
  return !HasAttribute(SlurIn) && !HasAttribute(TieIn) && !HasAttribute(Grace);
}

int TMusicNote::FlagCount() const {
  if (DurationCode >= kDurationEighth && DurationCode <= kDurationSixtyfourth) {
    // Code 3, an eighth, gives 1 flag and code 6, a sixty-fourth, gives 4.
    return DurationCode - 2;
  }
  return 0;
}

bool TMusicNote::HasOwnStem() const {
  return !HasAttribute(ChordMember) && BeamPart == kGroupPartNone && DurationCode != kDurationWhole;
}

void TMusicNote::SetAccidental(int accidental) {
  Accidental = Bits(accidental, 3);
}

int TMusicNote::TieDirection() const {
  if (!HasAttribute(TieDirectionSet)) return kCurveDerived;
  return TieDown ? kCurveDown : kCurveUp;
}

void TMusicNote::SetTieDirection(int direction) {
  if (direction == kCurveDerived) {
    ClearAttribute(TieDirectionSet);
  } else if (direction == kCurveUp || direction == kCurveDown) {
    SetAttribute(TieDirectionSet);
    TieDown = direction == kCurveDown;
  }
}

}  // namespace ql
