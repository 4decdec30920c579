#pragma once

// Internal to display/: only the files of that folder, and their tests, include this header.

// What the drawing slots of notes, rests and chords share: which glyph stands for what, the
// spacing unit and the marks of one note.

#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "notation/song_note.h"

namespace ql {

class TChordData;

// The layout's spacing unit: the width of the filled note head.
inline int HeadUnit(const TMusicFonts& painter) {
  return painter.GlyphWidth(kGlyphFilledHead);
}

// The number of entries of the line that really exist.
int LineEntryCount(const TStaffDrawInfo& info);
// The index of entry among the line's entries, or -1 when it is not one of them.
int LineEntryIndex(const TStaffDrawInfo& info, const TLayoutEntry& entry);

// The durational item an entry stands for; none for the line start and other items.
const TSongNote* SongNoteOf(const TStaffDrawInfo& info, const TLayoutEntry& entry);

// The head a note is drawn with: grace, whole, half or filled, in its shape.
int HeadGlyph(const TSongNote& note);
inline int HeadWidth(const TMusicFonts& painter, const TSongNote& note) {
  return painter.GlyphWidth(HeadGlyph(note));
}

// How far right a single note of a lower layer stands so as not to be drawn over a head
// of the upper layer's item at the same time and place that it cannot share (another head
// shape or another dot): that head's width, or 0.
int UnisonHeadShift(const TMusicFonts& painter, const TMusicNote& note, const TNotatedItem& upper);

// The accidental drawn before a note; none for a note that a tie continues.
int AccidentalGlyph(const TMusicNote& note);

// The rest glyph of a duration code; a code past the shortest rest keeps the shortest glyph.
int RestGlyph(int durationCode);

// The space a durational item leaves after itself for its dots and, with proportional
// spacing, for its length.
int DurationSpace(const TStaffDrawInfo& info, const TSongNote& item);

// A note's or a chord's staccato or tenuto and accent, at x on the head's side of position,
// away from the stem.
void DrawArticulations(TMusicFonts& painter, const TSongNote& item, int x, int position,
                       int stemSign, int headWidth);

// One note on its own or as a member of chord: its accidental (shift columns right of x),
// head, ledger lines, own stem, articulations, ties and dots. headColumns is the chord's
// number of head columns (a single note's own: HeadShifted + 1).
void DrawNote(TStaffDrawInfo& info, const TMusicNote& note, const TLayoutEntry& entry, int x,
              int shift, int headColumns, const TChordData* chord);

}  // namespace ql
