#include "display/label_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/bar_line_drawing.h"
#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/note_glyphs.h"
#include "display/note_groups.h"
#include "notation/expressions.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// A label moved clear of a mark stays at most this many positions from where it stood, so
// that a mark far out of reach cannot carry it away from its note.
constexpr int kMostPositionsMoved = 24;

// The slurred notes looked back along for slurs that a line could start over a label.
constexpr int kMostSlurStarts = 64;

int PixelsOf(const TMusicFonts& painter, int position) {
  return position * painter.Space / 2;
}

bool Slurred(const TNotatedItem& item) {
  if (!item.IsDurational()) return false;
  const auto& note = static_cast<const TSongNote&>(item);
  return note.HasAttribute(TSongNote::SlurIn) || note.HasAttribute(TSongNote::SlurOut);
}

// The note a label stands at: the first durational item after the expression, before the
// next bar line; -1 when there is none.
int StandingNote(const TMusicStaff& staff, int index) {
  for (int i = index + 1; i < staff.ItemCount(); ++i) {
    const TNotatedItem* item = staff.GetItem(i);
    if (!item || item->GetItemType() == kBarLineItem) return -1;
    if (item->IsDurational()) return i;
  }
  return -1;
}

// Whether a slur runs over the label of the expression at index: over the note it stands
// at, or on past the expression itself.
bool Covers(int start, int end, int index, int standing) {
  if (start < index && index < end) return true;
  return standing >= 0 && start <= standing && standing <= end;
}

// The band of pixels (from the middle line, down positive) a slur's stroke covers over a
// stretch of it: between the heights it bulges to there, and as thick as it is drawn.
struct TBand {
  int Top = 0;
  int Bottom = 0;
};

TBand StrokeBand(const TMusicFonts& painter, int position, int direction, int leastBulge,
                 int mostBulge) {
  const int base = PixelsOf(painter, position);
  const int thick = 2 * painter.LineWeight;
  if (direction > 0) return {base - mostBulge - thick, base - leastBulge};
  return {base + leastBulge, base + mostBulge + thick};
}

// The position a label moves to so as to clear the band by a quarter space: beyond the
// slur when it stands on the slur's side of the slur's ends, otherwise back toward them.
// With `always` it moves even when it does not touch the band (the most it could move).
int ClearOfBand(const TMusicFonts& painter, int position, TLabelReach reach, TBand band,
                int slurPosition, int direction, bool always) {
  const int gap = painter.Space / 4;
  const int y = PixelsOf(painter, position);
  const bool touches = y - reach.Above < band.Bottom + gap && y + reach.Below > band.Top - gap;
  if (!touches && !always) return position;
  const int base = PixelsOf(painter, slurPosition);
  const bool onSlurSide = direction > 0 ? y <= base : y >= base;
  const bool up = onSlurSide ? direction > 0 : direction < 0;
  int moved = position;
  for (int step = 0; step < kMostPositionsMoved; ++step) {
    const int at = PixelsOf(painter, moved);
    if (up ? at + reach.Below <= band.Top - gap : at - reach.Above >= band.Bottom + gap) break;
    moved += up ? -1 : 1;
  }
  return moved;
}

// How far an arc of the given height from x1 to x2 bulges beyond its ends at x.
double BulgeAt(int x1, int x2, int height, double x) {
  const double half = (x2 - x1) / 2.0;
  if (half <= 0) return 0;
  const double t = (x - (x1 + x2) / 2.0) / half;
  return height * std::sqrt(std::max(0.0, 1.0 - t * t));
}

// The position a label from x to x + width moves to so as to keep off the slur's arc.
int ClearOfArc(const TMusicFonts& painter, const TSlurShape& shape, int x, int width, int position,
               TLabelReach reach) {
  const int from = std::max(x, shape.X1);
  const int to = std::min(x + width, shape.X2);
  if (shape.Start < 0 || from >= to) return position;
  const int height = painter.SlurArcHeight(shape.X1, shape.X2);
  const double middle = (shape.X1 + shape.X2) / 2.0;
  const double nearest = std::clamp(middle, static_cast<double>(from), static_cast<double>(to));
  const double farthest = std::abs(from - middle) > std::abs(to - middle) ? from : to;
  const int most = static_cast<int>(std::ceil(BulgeAt(shape.X1, shape.X2, height, nearest)));
  const int least = static_cast<int>(BulgeAt(shape.X1, shape.X2, height, farthest));
  const TBand band = StrokeBand(painter, shape.Position, shape.Direction, least, most);
  return ClearOfBand(painter, position, reach, band, shape.Position, shape.Direction, false);
}

// The x of the line's start entry, from the x of one of its entries.
int LineStartX(const TStaffDrawInfo& info, int at, int entryX) {
  for (int e = 0; e < at; ++e) entryX -= info.Entries[static_cast<std::size_t>(e)].Width;
  return entryX;
}

}  // namespace

int TextHalfHeight(const TMusicFonts& painter) {
  int half = 0;
  for (int font = 0; font < kFontCount; ++font)
    half = std::max(half, TextHalfHeight(painter, font));
  return half;
}

int TextHalfHeight(const TMusicFonts& painter, int font) {
  if (font < 0 || font >= kFontCount) return 0;
  return (std::abs(painter.TextFonts[font].Height) * 3 + 4) / 5;
}

int SignHeight(const TMusicFonts& painter) {
  return 3 * painter.Space;
}

TLabelReach LabelReach(const TMusicFonts& painter, const TNtnGeneralExpression& expression) {
  TLabelReach reach;
  for (const TLabelPiece& piece : expression.Label()) {
    if (piece.Sign == kNoSign) {
      const int half = TextHalfHeight(painter, expression.LabelFont());
      reach.Above = std::max(reach.Above, half);
      reach.Below = std::max(reach.Below, half);
    } else {
      reach.Above = std::max(reach.Above, SignHeight(painter));
    }
  }
  // A coda sign stands two and a half spaces above its word.
  if (expression.GetItemType() == kFlowDirectionItem &&
      static_cast<const TFlowDirection&>(expression).FlowType == kFlowCoda)
    reach.Above = std::max(reach.Above, 5 * (painter.Space / 2) + SignHeight(painter));
  return reach;
}

int LabelXOffJoiningBars(const TStaffDrawInfo& info, const TLayoutEntry& entry, int entryX, int x,
                         int width, int position, TLabelReach reach) {
  const int at = LineEntryIndex(info, entry);
  if (at < 0 || width <= 0) return x;
  const TMusicFonts& painter = info.Painter();
  const int gap = painter.Space / 2;
  const int top = PixelsOf(painter, position) - reach.Above;
  const int bottom = PixelsOf(painter, position) + reach.Below;
  const int staffTop = PixelsOf(painter, -4);
  const int staffBottom = PixelsOf(painter, 4);
  const int lineX = LineStartX(info, at, entryX);

  // The first joining bar line a label starting at `from` would cross, as its left and
  // right x; false when it crosses none.
  const auto crossing = [&](int from, int& left, int& right) {
    int ex = lineX;
    for (int e = 0; e < LineEntryCount(info); ++e) {
      const TLayoutEntry& bar = info.Entries[static_cast<std::size_t>(e)];
      const TNotatedItem* item = bar.Hidden ? nullptr : ItemOfEntry(info, bar);
      if (item && item->GetItemType() == kBarLineItem) {
        const TBarStroke stroke = BarStroke(info, bar);
        const bool above =
            stroke.Top < -4 && top < staffTop && bottom > PixelsOf(painter, stroke.Top);
        const bool below =
            stroke.Bottom > 4 && bottom > staffBottom && top < PixelsOf(painter, stroke.Bottom);
        const int w = item->MeasureWidth(info, bar);
        if ((above || below) && from < ex + w + gap && from + width > ex - gap) {
          left = ex;
          right = ex + w;
          return true;
        }
      }
      ex += bar.Width;
    }
    return false;
  };

  int left = 0;
  int right = 0;
  if (!crossing(x, left, right)) return x;
  const int before = left - gap - width;
  const int after = right + gap;
  int ignored = 0;
  const bool beforeFits =
      before >= lineX && !crossing(before, ignored, ignored) && x - before <= after - x;
  return beforeFits ? before : after;
}

int LabelPositionOffSlurs(const TStaffDrawInfo& info, const TLayoutEntry& entry, int entryX, int x,
                          int width, int position, TLabelReach reach) {
  const int at = LineEntryIndex(info, entry);
  if (at < 0 || width <= 0 || entry.LineStart || !info.Staff) return position;
  const int standing = StandingNote(*info.Staff, entry.ItemIndex);
  const TMusicFonts& painter = info.Painter();
  // The slurs as the drawing pass draws them: each from the first of its entries.
  int ex = LineStartX(info, at, entryX);
  int slurEnd = -1;
  for (int e = 0; e < LineEntryCount(info) && ex < x + width; ++e) {
    const TLayoutEntry& candidate = info.Entries[static_cast<std::size_t>(e)];
    const TSongNote* note = candidate.LineStart ? nullptr : SongNoteOf(info, candidate);
    if (note && Slurred(*note) && candidate.ItemIndex > slurEnd) {
      const TSlurSpan span = SlurSpan(info.Staff, candidate.ItemIndex, VoiceSide(info));
      slurEnd = std::max(span.End, static_cast<int>(candidate.ItemIndex));
      if (!candidate.Hidden && span.Start >= 0 &&
          Covers(span.Start, span.End, entry.ItemIndex, standing))
        position = ClearOfArc(painter, SlurShape(info, candidate, ex), x, width, position, reach);
    }
    ex += candidate.Width;
  }
  return position;
}

TLabelRange LabelPositionRange(const TMusicFonts& painter, TMusicStaff* staff, int index,
                               int position, TLabelReach reach, int voiceSide) {
  TLabelRange range{position, position};
  if (!staff) return range;
  const int standing = StandingNote(*staff, index);
  // Every slur a line could draw over the label starts at a slurred note of the run of
  // them that reaches back from it, across bar lines as slurs do; a note that slurs on to
  // nothing ends the run. Only so many are looked at, so that a song slurred throughout
  // stays quick: a line starting further back in such a run could lift a label higher.
  int candidates = 0;
  for (int k = standing >= 0 ? standing : index - 1; k >= 0 && candidates < kMostSlurStarts; --k) {
    const TNotatedItem* item = staff->GetItem(k);
    if (!item) break;
    if (!item->IsDurational()) continue;
    if (k != standing && !static_cast<const TSongNote*>(item)->HasAttribute(TSongNote::SlurOut))
      break;
    if (!Slurred(*item)) continue;
    ++candidates;
    const TSlurSpan span = SlurSpan(staff, k, voiceSide);
    if (span.Start < 0 || !Covers(std::min(span.Start, k), span.End, index, standing)) continue;
    const TBand band =
        StrokeBand(painter, span.Position, span.Direction, 0, painter.MaxSlurArcHeight());
    const int moved =
        ClearOfBand(painter, position, reach, band, span.Position, span.Direction, true);
    range.Highest = std::min(range.Highest, moved);
    range.Lowest = std::max(range.Lowest, moved);
  }
  return range;
}

}  // namespace ql
