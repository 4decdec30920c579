// The drawing slots of clefs, key signatures and time signatures.
#include <algorithm>

#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

bool OnPercussionStaff(const TStaffDrawInfo& info) {
  return info.Staff && info.Staff->Percussion;
}

}  // namespace

int TClefData::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  // Every clef takes the treble clef's width, so that clef changes line up across staffs.
  return info.Painter().GlyphWidth(kGlyphTrebleClef);
}

void TClefData::Draw(TStaffDrawInfo& info, const TLayoutEntry&, int x) const {
  if (OnPercussionStaff(info)) {
    info.Painter().DrawClef(x, kClefKindPercussion, kOctaveShiftNone);
    return;
  }
  info.Painter().DrawClef(x, InRangeOrZero(ClefType, 0, 3), OctaveShift);
}

namespace {

// Only the seven letter bits mean anything; the rest of a 16-bit set is ignored.
constexpr unsigned kLetterBits = 0x7F;

int CountLetters(unsigned letters) {
  int count = 0;
  for (int letter = kLetterA; letter <= kLetterG; ++letter) count += (letters >> letter) & 1;
  return count;
}

// Staff positions of the accidentals of a key, by clef row (treble, bass, alto, tenor) and
// letter A..G. Flats of F and G sit low so that the signature keeps its zigzag.
constexpr int kSharpPositions[4][7] = {
    {1, 0, -1, -2, -3, -4, -5},
    {3, 2, 1, 0, -1, -2, -3},
    {2, 1, 0, -1, -2, -3, -4},
    {0, -1, -2, -3, -4, 2, 1},
};
constexpr int kFlatPositions[4][7] = {
    {1, 0, -1, -2, -3, 3, 2},
    {3, 2, 1, 0, -1, 5, 4},
    {2, 1, 0, -1, -2, 4, 3},
    {0, -1, -2, -3, -4, 2, 1},
};

struct TKeyParts {
  unsigned Flats, Sharps, SharpCancels, Cancels;
};

TKeyParts PartsOf(const TKeyData& key) {
  const unsigned sharpCancels = key.SharpCancellations() & kLetterBits;
  return {key.Flats & kLetterBits, key.Sharps & kLetterBits, sharpCancels,
          sharpCancels | (key.FlatCancellations() & kLetterBits)};
}

// Cancelling naturals are tall and stand close in pitch: a little space between them keeps
// them from touching.
int NaturalGap(const TMusicFonts& painter) {
  return std::max(1, painter.Space / 5);
}

}  // namespace

// A percussion staff's lines name instruments, which a key cannot sharpen or flatten.
int TKeyData::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  if (OnPercussionStaff(info)) return 0;
  const TMusicFonts& painter = info.Painter();
  const int flat = painter.GlyphWidth(kGlyphFlat);
  const TKeyParts key = PartsOf(*this);
  int width = 0;
  if (key.Flats && key.Sharps) width += flat / 2;
  if (key.Cancels && (key.Flats || key.Sharps)) width += flat / 2;
  width += CountLetters(key.Cancels) * (painter.GlyphWidth(kGlyphNatural) + NaturalGap(painter));
  width += CountLetters(key.Sharps) * painter.GlyphWidth(kGlyphSharp);
  width += CountLetters(key.Flats) * flat;
  return width;
}

void TKeyData::Draw(TStaffDrawInfo& info, const TLayoutEntry&, int x) const {
  if (OnPercussionStaff(info)) return;
  TMusicFonts& painter = info.Painter();
  const int halfFlat = painter.GlyphWidth(kGlyphFlat) / 2;
  const int row = InRangeOrZero(ClefInForce, 0, 3);
  const TKeyParts key = PartsOf(*this);
  bool drawn = false;
  if (key.Cancels) {
    // Naturals follow the order in which the cancelled accidentals were written.
    const bool sharpOrder = key.SharpCancels != 0;
    const int* order = sharpOrder ? kSharpOrder : kFlatOrder;
    const int* positions = sharpOrder ? kSharpPositions[row] : kFlatPositions[row];
    for (int i = 0; i < 7; ++i)
      if (key.Cancels & (1u << order[i]))
        x += painter.DrawGlyph(kGlyphNatural, x, positions[order[i]]) + NaturalGap(painter);
    x += halfFlat;
    drawn = true;
  }
  for (int letter : kFlatOrder) {
    if (!(key.Flats & (1u << letter))) continue;
    x += painter.DrawGlyph(kGlyphFlat, x, kFlatPositions[row][letter]);
    drawn = true;
  }
  if (drawn && key.Sharps) x += halfFlat;
  for (int letter : kSharpOrder)
    if (key.Sharps & (1u << letter))
      x += painter.DrawGlyph(kGlyphSharp, x, kSharpPositions[row][letter]);
}

namespace {

// The denominator shown; a beat value past the sixty-fourth shows as a quarter, as the
// signature reads it.
int ShownBeatValue(int beatValue) {
  return beatValue >= 0 && beatValue <= 5 ? 1 << beatValue : 4;
}

}  // namespace

int TTimeSignatureData::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  return info.Painter().TimeSigWidth(SignatureStyle, Beats, ShownBeatValue(BeatValue));
}

void TTimeSignatureData::Draw(TStaffDrawInfo& info, const TLayoutEntry&, int x) const {
  info.Painter().DrawTimeSig(SignatureStyle, Beats, ShownBeatValue(BeatValue), x);
}

}  // namespace ql
