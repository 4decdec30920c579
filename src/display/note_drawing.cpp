// The drawing slots of durational items in general and of single notes: the widths the
// layout asks for and the marks of one note.
#include <cstdlib>

#include "display/layout_entries.h"
#include "display/note_glyphs.h"
#include "display/note_groups.h"
#include "display/tie_partners.h"
#include "notation/chord.h"

namespace ql {

namespace {

// The direction a note's own stem is drawn in. A lone grace note whose direction the song
// leaves open stems up, whatever its place on the staff, as grace notes are written.
int DrawnStemSign(const TMusicNote& note) {
  if (note.HasAttribute(TSongNote::Grace) && note.StemDirection == kStemDefault &&
      note.HasOwnStem())
    return 1;
  return note.StemSign();
}

// Whether a single note of a lower layer meets, at the same time and place, a head of the
// layer above that it cannot share (another head shape or another dot). Drawn on top of
// each other the two read as one blob; the lower layer's head then stands to the right, its
// stem meeting the upper one's. Heads that are alike stay shared, as engravers write them.
// Returns how far right the lower head moves: the upper head's width, or 0.
int UnisonShift(const TStaffDrawInfo& info, const TMusicNote& note, const TLayoutEntry& entry) {
  if (!info.Owner || info.Owner->StartsRow(info.ViewIndex) || entry.Kind != kEntryNote) return 0;
  const TStaffDrawInfo* upper = info.ShownAbove();
  if (!upper) return 0;
  long ticks = 0;
  for (int e = 0; e < info.EntryIndexOf(entry); ++e)
    ticks += info.Entries[static_cast<std::size_t>(e)].Duration;
  long at = 0;
  for (int e = 0; e < upper->EntryCount && at <= ticks; ++e) {
    const TLayoutEntry& other = upper->Entries[static_cast<std::size_t>(e)];
    if (at == ticks && other.Kind == kEntryNote && !other.Hidden) {
      if (const TNotatedItem* item = ItemOfEntry(*upper, other))
        return UnisonHeadShift(info.Painter(), note, *item);
    }
    at += other.Duration;
  }
  return 0;
}

}  // namespace

int UnisonHeadShift(const TMusicFonts& painter, const TMusicNote& note, const TNotatedItem& upper) {
  for (int i = 0; i < upper.GetNoteCount(); ++i) {
    const TMusicNote* head = upper.GetNote(i);
    if (!head || head->Position != note.Position) continue;
    const bool alike = HeadGlyph(*head) == HeadGlyph(note) && head->IsDotted() == note.IsDotted();
    return alike ? 0 : painter.GlyphWidth(HeadGlyph(*head));
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// TSongNote: what every durational item shares

int TSongNote::NoteOffset(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  const TMusicFonts& painter = info.Painter();
  return entry.AccidentalColumns * painter.AccidentalColumn + ExtraNoteSpacing * HeadUnit(painter);
}

int TSongNote::TrailingSpace(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  return DurationSpace(info, *this);
}

int TSongNote::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  return 2 * HeadUnit(info.Painter());
}

// ---------------------------------------------------------------------------------------
// TMusicNote

int TMusicNote::TrailingSpace(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  const TMusicFonts& painter = info.Painter();
  int space = HeadWidth(painter, *this) + TSongNote::TrailingSpace(info, entry);
  // A flag of an up stem reaches right of the head.
  if (HasOwnStem() && FlagCount() > 0 && DrawnStemSign(*this) > 0)
    space += painter.GlyphWidth(HasAttribute(Grace) ? kGlyphGraceFlagUp : kGlyphFlagUp);
  return space;
}

int TMusicNote::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  return NoteOffset(info, entry) + HeadWidth(info.Painter(), *this) * (HeadShifted ? 2 : 1);
}

int TMusicNote::StemEnd(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  const int offset = NoteOffset(info, entry);
  const int head = HeadWidth(info.Painter(), *this);
  if (StemSign() > 0) return offset + head - 1;
  return HeadShifted ? offset + head : offset;
}

void TMusicNote::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  // The note's own accidental takes the columns nearest its head.
  DrawNote(info, *this, entry, x, entry.AccidentalColumns - AccidentalColumns(),
           HeadShifted ? 2 : 1, nullptr);
}

namespace {

// Whether a chord has a neighbour of the note within a step: its dot then has to clear the
// second head column.
bool HasNeighbourWithinStep(const TChordData& chord, int position) {
  int near = 0;
  for (int i = 0; i < chord.GetNoteCount(); ++i)
    if (std::abs(chord.GetNote(i)->Position - position) <= 1) ++near;
  return near > 1;
}

}  // namespace

void DrawArticulations(TMusicFonts& painter, const TSongNote& item, int x, int position,
                       int stemSign, int headWidth) {
  // On the head's side of the note, away from the stem; the accent stands outside.
  int q = position + 2 * stemSign + (stemSign > 0 ? 1 : 0);
  if (item.HasAttribute(TSongNote::Staccato)) {
    painter.DrawGlyph(kGlyphDot, x + headWidth / 2, q);
    q += 2 * stemSign;
  } else if (item.HasAttribute(TSongNote::Tenuto)) {
    painter.DrawGlyph(kGlyphTenuto, x, q);
    q += 2 * stemSign;
  }
  if (item.HasAttribute(TSongNote::Accent)) painter.DrawGlyph(kGlyphAccent, x, q);
}

void DrawNote(TStaffDrawInfo& info, const TMusicNote& note, const TLayoutEntry& entry, int x,
              int shift, int headColumns, const TChordData* chord) {
  TMusicFonts& painter = info.Painter();
  const int unit = HeadUnit(painter);
  const int head = HeadGlyph(note);
  const int w = painter.GlyphWidth(head);
  const int p = note.Position;
  const int s = DrawnStemSign(note);
  const bool grace = note.HasAttribute(TSongNote::Grace);

  if (entry.AccidentalColumns > 0) {
    if (const int accidental = AccidentalGlyph(note))
      painter.DrawGlyph(accidental, x + shift * painter.AccidentalColumn, p);
    x += entry.AccidentalColumns * painter.AccidentalColumn;
  }
  x += note.ExtraNoteSpacing * unit;
  const int unisonShift = chord ? 0 : UnisonShift(info, note, entry);
  x += unisonShift;

  if (note.HasAttribute(TSongNote::TieIn)) {
    const TTieOrigin origin = FindTieOrigin(info, entry, p);
    // The part of a tie from before the line curves as the note it comes from: a chord
    // curves the ties it starts by its own shape, which this note's outgoing tie may not share.
    if (!origin.OnLine) {
      const TMusicNote& from = origin.From ? *origin.From : note;
      painter.DrawTieArc(p, TieBendsDown(info, from, from.HasAttribute(TSongNote::ChordMember)), x,
                         x - origin.Distance, false);
    }
  }

  if (note.HeadShifted) x += w;
  if (std::abs(p) > 5) {
    const int overhang = w / 4 + 1;
    painter.DrawLedgerLines(x - overhang, p, 2 * overhang + w);
  }
  painter.DrawGlyph(head, x, p);

  if (note.HasOwnStem()) {
    int end = p;
    if (s < 0)
      painter.DrawStemDown(x, p, grace, note.FlagCount(), &end);
    else
      painter.DrawStemUp(x, p, grace, note.FlagCount(), &end);
    // A grace note with a flag is struck through by a slash across stem and flag.
    if (grace && note.FlagCount() > 0) {
      const int stemX = s > 0 ? x + w - 1 : x;
      const int space = painter.Space;
      const int y = painter.PositionY(end) + s * space;
      painter.DrawLine(stemX - space / 2, y + space / 2, stemX + space, y - space / 2);
    }
  }
  if (!note.HasAttribute(TSongNote::ChordMember)) DrawArticulations(painter, note, x, p, s, w);

  if (note.Attributes == 0) return;
  x += w;

  // The dots stand right of the head, past the second head column where a neighbour within
  // a step fills it.
  const int dot = painter.GlyphWidth(kGlyphDot);
  int dots = x;
  if (chord && headColumns == 2 && !note.HeadShifted && HasNeighbourWithinStep(*chord, p))
    dots += w;
  const int firstDot = static_cast<int>(0.6 * dot + dots + 1);
  const int secondDot = dots + 2 * dot + 1;
  const bool doubleDotted = note.HasAttribute(TSongNote::DoubleDotted);

  if (note.HasAttribute(TSongNote::TieOut)) {
    const TTieTarget target = FindTieTarget(info, entry, p);
    const int shifted = note.HeadShifted ? 1 : 0;
    int from = x;
    int to = x + (headColumns - shifted - 1) * w + target.Length - unisonShift;
    // A dotted note's tie starts clear of its dots, as engravers write it, where the way to
    // the partner leaves room; from the head it would run through them. A chord's ties keep
    // a gap of their own, below.
    const int gap = painter.Space / 4;
    if (note.IsDotted()) {
      const int afterDots = (doubleDotted ? secondDot : firstDot) + dot + (chord ? 0 : gap);
      if (to - afterDots >= w) from = afterDots;
    }
    // The ties of a chord stand in the gap between the heads, clear of them, so that
    // neighbouring ties read as open arcs instead of closing on the heads.
    if (chord && to - from > 4 * gap) {
      from += gap;
      to -= gap;
    }
    painter.DrawTieArc(p, TieBendsDown(info, note, chord != nullptr), from, to, target.OnLine);
  }

  if (note.IsDotted()) {
    painter.DrawGlyph(kGlyphDot, firstDot, p);
    if (doubleDotted) painter.DrawGlyph(kGlyphDot, secondDot, p);
  }
}

}  // namespace ql
