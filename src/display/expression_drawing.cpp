// The drawing slots of the expression family: each label's width and marks, and where an
// expression puts its label.
#include "display/label_clearance.h"
#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/note_glyphs.h"
#include "display/score_layout.h"
#include "notation/expressions.h"
#include "notation/song_note.h"

namespace ql {

namespace {

// A label drawn piece after piece on one position: text runs vertically centred on it in
// the given font, signs standing on it as the music font places them.
int MeasurePieces(TMusicFonts& painter, const TExpressionLabel& label, int font) {
  int width = 0;
  for (const TLabelPiece& piece : label)
    width += piece.Sign == kNoSign ? painter.TextWidth(font, piece.Text)
                                   : painter.GlyphWidth(piece.Sign);
  return width;
}

void DrawPieces(TMusicFonts& painter, const TExpressionLabel& label, int font, int x,
                int position) {
  for (const TLabelPiece& piece : label) {
    if (piece.Sign != kNoSign) {
      x += painter.DrawGlyph(piece.Sign, x, position);
    } else {
      painter.DrawStaffText(font, x, position, piece.Text);
      x += painter.TextWidth(font, piece.Text);
    }
  }
}

// A beat the tempo mark does not know shows as the quarter that the shown tempo is then
// reckoned in.
int ShownTempoBase(int base) {
  return base >= kTempoBaseEighth && base <= kTempoBaseDottedHalf ? base : kTempoBaseQuarter;
}

// Where a label placed "at next note/bar" goes, relative to the expression's own entry: at
// the right edge of the next bar line, or on the heads (or rest) of the next durational
// item, as far along them as the justification says.
int AnchorOffset(const TStaffDrawInfo& info, const TLayoutEntry& own, int justification) {
  const int at = LineEntryIndex(info, own);
  if (at < 0) return 0;
  TMusicFonts& painter = info.Painter();
  int passed = 0;
  for (int e = at; e < LineEntryCount(info); ++e) {
    const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
    TNotatedItem* item = entry.Hidden ? nullptr : ItemOfEntry(info, entry);
    if (item && item->GetItemType() == kBarLineItem)
      return passed + item->MeasureWidth(info, entry);
    if (item && item->IsDurational()) {
      const auto& note = static_cast<const TSongNote&>(*item);
      TRestNote* rest = item->AsRest();
      if (rest && rest->HasExplicitLength()) {
        // Such a rest stands in the middle of the gap it is centred in.
        int before = 0;
        int after = 0;
        info.AlignedGapAround(entry, before, after);
        const int middle = passed + before + (after - before) / 2;
        const int half = painter.GlyphWidth(kGlyphWholeRest) / 2;
        if (justification == kJustifyLeft) return middle - half;
        if (justification == kJustifyRight) return middle + half;
        return middle;
      }
      const int marks = rest ? painter.GlyphWidth(RestGlyph(note.DurationCode))
                             : painter.GlyphWidth(HeadGlyph(note)) * entry.HeadColumns;
      const int offset = passed + note.NoteOffset(info, entry);
      if (justification == kJustifyCenter) return offset + marks / 2;
      if (justification == kJustifyRight) return offset + marks;
      return offset;
    }
    passed += entry.Width;
  }
  return passed;
}

}  // namespace

int TNtnGeneralExpression::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  return PreserveWidth ? MeasureLabel(info) : 0;
}

void TNtnGeneralExpression::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  const int anchor = Placement == kPlaceAtNextNote ? AnchorOffset(info, entry, Justification) : 0;
  const int label = MeasureLabel(info);
  int at = x + anchor;
  if (Justification == kJustifyCenter || Justification == kJustifyRight) {
    // A label anchored ahead justifies on its anchor; one in place within its entry.
    const int room = anchor <= 0 ? entry.Width : 0;
    at += Justification == kJustifyCenter ? room / 2 - label / 2 : room - label;
  }
  const TLabelReach reach = LabelReach(info.Painter(), *this);
  at = LabelXOffJoiningBars(info, entry, x, at, label, ExpressionPosition, reach);
  const int position = LabelPositionOffSlurs(info, entry, x, at, label, ExpressionPosition, reach);
  const TLabelPlace place = LabelPlaceOffNotes(info, entry, x, *this, {at, position});
  DrawLabel(info, place.X, place.Position);
}

int TNtnGeneralExpression::MeasureLabel(const TStaffDrawInfo& info) const {
  return MeasurePieces(info.Painter(), Label(), LabelFont());
}

void TNtnGeneralExpression::DrawLabel(TStaffDrawInfo& info, int x, int position) const {
  DrawPieces(info.Painter(), Label(), LabelFont(), x, position);
}

// Flow directions: a coda sign stands above the word "Coda"; every other label reads in
// one line.
int TFlowDirection::MeasureLabel(const TStaffDrawInfo& info) const {
  if (FlowType == kFlowCoda) return info.Painter().TextWidth(kFontStaffItalic, LabelText());
  return TNtnGeneralExpression::MeasureLabel(info);
}

void TFlowDirection::DrawLabel(TStaffDrawInfo& info, int x, int position) const {
  if (FlowType != kFlowCoda) return TNtnGeneralExpression::DrawLabel(info, x, position);
  TMusicFonts& painter = info.Painter();
  painter.DrawGlyph(kGlyphCoda, x, position - 5);
  painter.DrawStaffText(kFontStaffItalic, x, position, LabelText());
}

// The metronome mark is the painter's own mark.
int TTempoData::MeasureLabel(const TStaffDrawInfo& info) const {
  return info.Painter().TempoWidth(TempoText, ShownTempoBase(TempoBase), ShownTempo());
}

void TTempoData::DrawLabel(TStaffDrawInfo& info, int x, int position) const {
  info.Painter().DrawTempo(TempoText, ShownTempoBase(TempoBase), ShownTempo(), x, position);
}

}  // namespace ql
