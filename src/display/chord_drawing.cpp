// Drawing a chord: its notes with staggered accidentals, its stem or split stems, and the
// articulations the chord carries for all its notes.
#include <algorithm>

#include "display/note_glyphs.h"
#include "notation/chord.h"

namespace ql {

namespace {

// Where a split stem divides the notes: the top of the down-stem part and the bottom of
// the up-stem part. False when no note above the lowest stems other than down.
bool SplitPositions(const TChordData& chord, int& downTop, int& upBottom) {
  for (int i = 1; i < chord.GetNoteCount(); ++i) {
    if (chord.GetNote(i)->StemDirection != kStemDown) {
      downTop = chord.GetNote(i - 1)->Position;
      upBottom = chord.GetNote(i)->Position;
      return true;
    }
  }
  return false;
}

// A chord's marks stand above the head column on the side away from its stem.
void DrawChordArticulations(TMusicFonts& painter, const TChordData& chord, int xs, int w,
                            int position) {
  const int s = chord.StemSign();
  const int xa = s <= 0 && chord.HeadColumns() > 1 ? xs + w : xs;
  DrawArticulations(painter, chord, xa, position, s, w);
}

}  // namespace

void TChordData::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  if (Notes.empty()) return;
  TMusicFonts& painter = info.Painter();
  const TMusicNote& lowest = *Notes.front();
  const TMusicNote& highest = *Notes.back();
  const int lo = lowest.Position;
  const int hi = highest.Position;
  const int w = HeadWidth(painter, *this);
  const bool grace = HasAttribute(Grace);
  const bool beamed = BeamPart != kGroupPartNone;
  const int s = StemSign();

  int downTop = hi;
  int upBottom = lo;
  const bool split = HasSplitStem() && SplitPositions(*this, downTop, upBottom);
  const int xs = x + NoteOffset(info, entry);

  TAccidentalColumns accidentals;
  for (const auto& note : Notes) {
    const int columns = accidentals.Next(*note);
    DrawNote(info, *note, entry, x, entry.AccidentalColumns - ExtraAccidentalSpacing - columns,
             HeadColumns(), this);
  }

  const int direction = split ? -1 : s;
  if (lowest.DurationCode != kDurationWhole) {
    if (direction < 0) {
      const int stemX = HeadColumns() > 1 ? xs + w : xs;
      if (downTop != lo) {
        int end = lo;
        painter.DrawStemDown(stemX, downTop, grace, 0, &end);
      }
      if (!(beamed && s < 0)) painter.DrawStemDown(stemX, lo, grace, lowest.FlagCount());
    } else {
      if (hi != lo) {
        int end = hi;
        painter.DrawStemUp(xs, lo, grace, 0, &end);
      }
      if (!beamed) painter.DrawStemUp(xs, hi, grace, highest.FlagCount());
    }
  }

  if (split)
    DrawChordArticulations(painter, *this, xs, w, s < 0 ? downTop : upBottom);
  else
    DrawChordArticulations(painter, *this, xs, w, s < 1 ? hi : lo);

  if (split && highest.DurationCode != kDurationWhole) {
    if (upBottom != hi) {
      int end = hi;
      painter.DrawStemUp(xs, upBottom, grace, 0, &end);
    }
    if (!(beamed && s > 0)) painter.DrawStemUp(xs, hi, grace, highest.FlagCount());
  }
}

}  // namespace ql
