#include "display/label_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "display/bar_line_drawing.h"
#include "display/bounds_draw_context.h"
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

// Draws nothing and keeps what the marks drawn would cover: the ink of text and lines
// together, and apart the lines that run up and down, which a note draws as its stems from
// the head on, each without the length beside its head (`headReach` pixels from the line's
// first end, where the stem leaves the head's middle): what stands there is the head's,
// which a label keeps off where it stands.
// It measures on the context it stands in for.
class TInkRecorder : public TDrawContext {
 public:
  TInkRecorder(TDrawContext& inner, int headReach) : Inner(&inner), HeadReach(headReach) {}

  void SelectFont(const TFontDesc& font) override { Inner->SelectFont(font); }
  std::string SelectedFontFace() override { return Inner->SelectedFontFace(); }
  void SetTextColor(TColorRef color) override { Inner->SetTextColor(color); }
  void SelectPen(const TPenDesc& pen) override {
    PenWidth = std::max(pen.Width, 1);
    Inner->SelectPen(pen);
  }
  void SetTextAlign(TTextAlign align) override {
    Align = align;
    Inner->SetTextAlign(align);
  }
  void TextOut(int x, int y, std::string_view text) override {
    if (!text.empty()) Cover(All, Inner->TextInkBox(x, y, text, Align));
  }
  TSize TextExtent(std::string_view text) override { return Inner->TextExtent(text); }
  int CharBlackBoxWidth(unsigned char c) override { return Inner->CharBlackBoxWidth(c); }
  TRect TextInkBox(int x, int y, std::string_view text, TTextAlign align) override {
    return Inner->TextInkBox(x, y, text, align);
  }
  void Line(int x1, int y1, int x2, int y2) override {
    const int half = (PenWidth + 1) / 2;
    const TRect box{std::min(x1, x2) - half, std::min(y1, y2), std::max(x1, x2) + half + 1,
                    std::max(y1, y2) + 1};
    Cover(All, box);
    if (x1 != x2 || std::abs(y2 - y1) <= HeadReach) return;
    TRect stem = box;
    if (y1 < y2)
      stem.Top = y1 + HeadReach;
    else
      stem.Bottom = y1 - HeadReach + 1;
    Stems.push_back(stem);
  }
  void Arc(const TRect& box, TPoint, TPoint) override { Cover(All, box); }
  void Ellipse(const TRect& box) override { Cover(All, box); }
  void Rectangle(const TRect& box) override { Cover(All, box); }

  TRect All;
  std::vector<TRect> Stems;

 private:
  static void Cover(TRect& into, const TRect& box) {
    if (into.Right <= into.Left) {
      into = box;
      return;
    }
    into = {std::min(into.Left, box.Left), std::min(into.Top, box.Top),
            std::max(into.Right, box.Right), std::max(into.Bottom, box.Bottom)};
  }

  TDrawContext* Inner;
  int HeadReach;
  TTextAlign Align = TTextAlign::LeftBaseline;
  int PenWidth = 1;
};

// What the marks drawn by `draw` would cover, drawn nowhere; nothing without a context to
// measure on (a layout pass).
template <typename TDraw>
TInkRecorder InkOf(TMusicFonts& painter, TDraw draw) {
  TDrawContext* drawing = painter.DrawDC;
  TNullDrawContext none;
  TInkRecorder ink(drawing ? *drawing : none, painter.Space);
  if (!drawing) return ink;
  painter.DrawDC = &ink;
  draw();
  painter.DrawDC = drawing;
  painter.SelectColor(painter.CurrentColor);
  return ink;
}

bool IsEmpty(const TRect& box) {
  return box.Right <= box.Left || box.Bottom <= box.Top;
}

bool Meets(const TRect& a, const TRect& b, int gap) {
  return a.Left < b.Right + gap && b.Left < a.Right + gap && a.Top < b.Bottom + gap &&
         b.Top < a.Bottom + gap;
}

TRect Lowered(TRect box, int pixels) {
  box.Top += pixels;
  box.Bottom += pixels;
  return box;
}

// The first of the boxes the label's box meets, or none.
const TRect* FirstMet(const std::vector<TRect>& boxes, const TRect& label, int gap) {
  for (const TRect& box : boxes)
    if (Meets(box, label, gap)) return &box;
  return nullptr;
}

// The position the label whose box at `position` is `label` moves to so as to clear every
// stem: away from the first one it meets, the way its middle stands from that stem's (from
// its tip, past which it then stands). Where so many positions do not clear them it stays
// where it was.
int ClearOfStems(const TMusicFonts& painter, const std::vector<TRect>& stems, const TRect& label,
                 int position, int gap) {
  const TRect* first = FirstMet(stems, label, gap);
  if (!first) return position;
  const int step = label.Top + label.Bottom < first->Top + first->Bottom ? -1 : 1;
  for (int moved = 1; moved <= kMostPositionsMoved; ++moved) {
    const TRect at = Lowered(label, PixelsOf(painter, step * moved));
    if (!FirstMet(stems, at, gap)) return position + step * moved;
  }
  return position;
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

TLabelPlace LabelPlaceOffNotes(TStaffDrawInfo& info, const TLayoutEntry& entry, int entryX,
                               const TNtnGeneralExpression& expression, TLabelPlace place) {
  TMusicFonts& painter = info.Painter();
  const int at = LineEntryIndex(info, entry);
  // The label's box as the other rules see it: its width, and its reach about its position
  // (the ink of the music font's signs is not known closely enough to go by).
  const TLabelReach reach = LabelReach(painter, expression);
  const int y = painter.PositionY(place.Position);
  TRect label{place.X, y - reach.Above, place.X + expression.MeasureLabel(info), y + reach.Below};
  if (at < 0 || IsEmpty(label) || !painter.DrawDC) return place;
  const int gap = painter.Space / 4;

  // The stems drawn across the label's width. A beamed note's stem is drawn with its group's
  // beams, which the label's own position keeps clear of.
  std::vector<TRect> stems;
  int ex = LineStartX(info, at, entryX);
  for (int e = 0; e < LineEntryCount(info) && ex <= label.Right + gap; ++e) {
    const TLayoutEntry& candidate = info.Entries[static_cast<std::size_t>(e)];
    TNotatedItem* item =
        candidate.LineStart || candidate.Hidden ? nullptr : ItemOfEntry(info, candidate);
    if (item && item->IsDurational() && !item->AsRest()) {
      for (const TRect& stem : InkOf(painter, [&] { item->Draw(info, candidate, ex); }).Stems)
        if (stem.Left < label.Right + gap && label.Left < stem.Right + gap) stems.push_back(stem);
    }
    ex += candidate.Width;
  }

  const int position = ClearOfStems(painter, stems, label, place.Position, gap);
  if (position != place.Position) {
    label = Lowered(label, PixelsOf(painter, position - place.Position));
    place.Position = position;
    // Moved, it keeps off the labels before it that it now stands beside.
    if (const TRect* before = FirstMet(info.DrawnLabels, label, gap)) {
      const int shift = before->Right + painter.Space / 2 - label.Left;
      label.Left += shift;
      label.Right += shift;
      place.X += shift;
    }
  }
  info.DrawnLabels.push_back(label);
  return place;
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
