// The drawing pass over a laid-out line: staff lines, lyrics, every item at its x, the note
// groups and slurs their first members start, grand-staff braces and the staff names.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "display/courtesy_header.h"
#include "display/layout_entries.h"
#include "display/layout_steps.h"
#include "display/music_fonts.h"
#include "display/note_groups.h"
#include "display/score_layout.h"
#include "display/staff_labels.h"
#include "notation/expressions.h"
#include "notation/item_clearance.h"
#include "notation/score.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

bool IsGrandStaff(const TMusicStaff& staff) {
  return staff.StaffStyle == kStaffUpperGrand || staff.StaffStyle == kStaffLowerGrand;
}

// The first and last shown staffs of the row the staff stands in.
void RowOf(const TStaffDrawInfo& info, int& first, int& last) {
  const TScoreDrawInfo& owner = *info.Owner;
  first = info.ViewIndex;
  while (first > 0 && !owner.StartsRow(first)) --first;
  last = info.ViewIndex;
  while (last + 1 < owner.ShownStaffCount && !owner.StartsRow(last + 1)) ++last;
}

// The lowest staff position the visible notes reach in a row of layered staffs, or INT_MIN
// for a staff alone in its row: those of this line, or with allItems those of the whole
// staffs. A lower layer's down stems reach below what the staffs' own boundaries allow
// for, and lyrics under the row must clear them.
int LayeredRowBottom(const TStaffDrawInfo& info, bool allItems) {
  if (!info.Owner) return INT_MIN;
  const TScoreDrawInfo& owner = *info.Owner;
  int first = 0;
  int last = 0;
  RowOf(info, first, last);
  if (first == last) return INT_MIN;
  int bottom = INT_MIN;
  for (int s = first; s <= last; ++s) {
    const TStaffDrawInfo& layer = owner.Shown(s);
    if (allItems) {
      if (!layer.Staff) continue;
      for (int i = 0; i < layer.Staff->ItemCount(); ++i) {
        const TNotatedItem* item = layer.Staff->GetItem(i);
        if (item && item->IsDurational() && item->IsVisible(layer.ViewIndex == 0))
          bottom = std::max(bottom, ItemClearance(*item, 1));
      }
      continue;
    }
    for (int e = 0; e < layer.EntryCount; ++e) {
      const TLayoutEntry& entry = layer.Entries[static_cast<std::size_t>(e)];
      if (entry.Kind != kEntryNote || entry.Hidden) continue;
      if (const TNotatedItem* item = ItemOfEntry(layer, entry))
        bottom = std::max(bottom, ItemClearance(*item, 1));
    }
  }
  return bottom;
}

// The staff position the first lyric line's cell starts at, the notes' lowest reach given.
int LyricBase(const TStaffDrawInfo& info, int notesBottom) {
  const TMusicStaff& staff = *info.Staff;
  const int height = info.Painter().LyricLineHeight;
  const int lines = static_cast<int>(info.LyricCursors.size());
  const bool top = staff.Lyrics && staff.Lyrics->LyricPlacement == TStaffLyrics::kPlacementTop;
  const int offset = staff.Lyrics ? staff.Lyrics->LyricOffset : 0;
  if (top) return staff.BoundaryTop + offset;
  return std::max(staff.BoundaryBottom - offset - height * lines, notesBottom);
}

bool TiesOut(const TNotatedItem& item) {
  return item.IsDurational() && static_cast<const TSongNote&>(item).HasAttribute(TSongNote::TieOut);
}

// Where the courtesy header ends, for a view whose left edge is at viewLeft; INT_MIN when the
// line shows none.
int HeaderRight(const TStaffDrawInfo& info, int viewLeft) {
  return info.Owner && info.Owner->CourtesyWidth > 0 ? viewLeft + info.Owner->CourtesyWidth
                                                     : INT_MIN;
}

// Keeps the marks that follow right of the header, which the lead-in's ties, slurs and
// beams would otherwise cross on their way to the visible notes. The header keeps a space
// clear after its signs; the cut stands in the middle of it, so that the first item's
// stem or pen, which may stand a pixel or two left of its place, stays whole.
void ClipToHeader(TMusicFonts& painter, int headerRight) {
  if (!painter.DrawDC || headerRight == INT_MIN) return;
  painter.DrawDC->SetClip(
      TRect{headerRight - painter.Space / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2});
}

void LiftClip(TMusicFonts& painter, int headerRight) {
  if (painter.DrawDC && headerRight != INT_MIN) painter.DrawDC->SetClip(std::nullopt);
}

}  // namespace

int LyricLinePosition(const TStaffDrawInfo& info, int line) {
  const int height = info.Painter().LyricLineHeight;
  return LyricBase(info, LayeredRowBottom(info, false)) + height / 2 + line * height;
}

int LowestLyricReach(const TStaffDrawInfo& info) {
  if (!info.Staff || info.LyricCursors.empty()) return INT_MIN;
  const TMusicStaff& staff = *info.Staff;
  if (staff.Lyrics && staff.Lyrics->LyricPlacement == TStaffLyrics::kPlacementTop) return INT_MIN;
  const int lines = static_cast<int>(info.LyricCursors.size());
  return LyricBase(info, LayeredRowBottom(info, true)) + lines * info.Painter().LyricLineHeight;
}

// Lyric lines from the last to the first; a hyphen stands in the gap before a syllable
// joined to the previous one, and after the last syllable drawn when the next is joined.
static void DrawLyrics(TStaffDrawInfo& info, TClip clip, int x0, int headerRight) {
  TMusicFonts& painter = info.Painter();
  const int hyphen = painter.TextWidth(kFontStaffLyric, "-");
  for (int line = static_cast<int>(info.LyricCursors.size()) - 1; line >= 0; --line) {
    TLyricCursor& cursor = info.LyricCursors[static_cast<std::size_t>(line)];
    const int pos = LyricLinePosition(info, line);
    bool drawn = false;
    int end = x0;
    int x = x0;
    for (int e = 0; e < info.EntryCount; ++e) {
      const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
      if (CarriesSyllable(entry)) {
        cursor.MoveToSyllable(entry.Number - 1);
        if (!cursor.HasSyllable()) break;
        if (cursor.SyllableSeparator() == kSyllableHyphen)
          painter.DrawStaffText(kFontStaffLyric, (end + x) / 2 - hyphen / 2, pos, "-");
        const std::string text = cursor.SyllableText();
        if (!UnderCourtesyHeader(info, entry, x, headerRight))
          painter.DrawStaffText(kFontStaffLyric, x, pos, text);
        end = x + painter.TextWidth(kFontStaffLyric, text);
        drawn = true;
      }
      if (x > clip.Right) break;
      x += entry.Width;
    }
    if (!drawn) continue;
    TLyricCursor after = cursor;
    after.NextSyllable();
    if (after.HasSyllable() && after.SyllableSeparator() == kSyllableHyphen)
      painter.DrawStaffText(kFontStaffLyric, end, pos, "-");
  }
}

void TStaffDrawInfo::DrawStaff(TClip clip, int x0, int y0) {
  if (!Staff) return;
  TMusicFonts& painter = Painter();
  painter.StaffOrigin = y0 + StaffY;
  const int staffColor = StaffColorIndex();
  painter.SelectColor(staffColor);
  DrawnLabels.clear();

  int x1 = x0;
  for (int e = 0; e < EntryCount; ++e) {
    x1 += Entries[static_cast<std::size_t>(e)].Width;
    if (x1 > clip.Right) break;
  }
  // A later line's staves open in its courtesy header, right of the labels.
  const int headerRight = HeaderRight(*this, clip.Left);
  const int stavesX =
      headerRight == INT_MIN ? x0 : std::max(x0, clip.Left + Owner->CourtesyStavesX);
  painter.DrawStaffLines(stavesX, std::max(x1, stavesX), false);
  // The lead-in under the courtesy header is not drawn; the ties, slurs and groups that
  // reach out of it are, from the header's edge on.
  ClipToHeader(painter, headerRight);
  if (!LyricCursors.empty()) DrawLyrics(*this, clip, x0, headerRight);

  const bool top = ViewIndex == 0;
  int slurEnd = -1;
  int x = x0;
  for (int e = 0; e < EntryCount; ++e) {
    const TLayoutEntry& entry = Entries[static_cast<std::size_t>(e)];
    if (entry.LineStart) {
      x += entry.Width;
      continue;
    }
    const TNotatedItem* item = Staff->GetItem(entry.ItemIndex);
    if (!item) break;
    bool draw =
        x + entry.Width >= clip.Left ||
        (item->IsExpression() && !static_cast<const TNtnGeneralExpression*>(item)->PreserveWidth);
    if (item->IsDurational()) {
      const auto& note = static_cast<const TSongNote&>(*item);
      if ((note.HasAttribute(TSongNote::SlurIn) || note.HasAttribute(TSongNote::SlurOut)) &&
          entry.ItemIndex > slurEnd)
        slurEnd = DrawSlur(*this, clip, entry, x);
      if (note.BeamPart == kGroupPartFirst) DrawNoteGroup(*this, clip, entry, x, kGroupBeam);
      if (note.TripletPart == kGroupPartFirst) DrawNoteGroup(*this, clip, entry, x, kGroupTriplet);
      // A tie into the window is drawn by the note it starts from, under the header too.
      if (note.HasAttribute(TSongNote::TieOut) && x < clip.Right) draw = true;
    }
    if (UnderCourtesyHeader(*this, entry, x, headerRight) && !TiesOut(*item)) draw = false;
    if (draw && !entry.Hidden) {
      painter.SelectColor(item->EffectiveColor(staffColor, top));
      item->Draw(*this, entry, x);
    }
    x += entry.Width;
    if (x > clip.Right) break;
  }
  LiftClip(painter, headerRight);
  if (Owner->CourtesyWidth > 0) {
    painter.SelectColor(staffColor);
    DrawCourtesyHeader(*this, clip.Left, x0);
  }
}

void TStaffDrawInfo::RedrawItem(int itemIndex, int verse, int x0, int y0, int color, int viewLeft) {
  if (!Staff) return;
  const TLayoutEntry* found = nullptr;
  for (int e = 0; e < EntryCount && !found; ++e) {
    const TLayoutEntry& entry = Entries[static_cast<std::size_t>(e)];
    if (!entry.LineStart && entry.ItemIndex == itemIndex) found = &entry;
  }
  const TNotatedItem* item = found ? Staff->GetItem(itemIndex) : nullptr;
  if (!item || found->Hidden) return;
  TMusicFonts& painter = Painter();
  painter.StaffOrigin = y0 + StaffY;
  const int staffColor = StaffColorIndex();
  const int x = x0 + ItemX(itemIndex);
  // As the line draws it: nothing of the lead-in over the header.
  const int headerRight = HeaderRight(*this, viewLeft);
  const bool covered = UnderCourtesyHeader(*this, *found, x, headerRight);
  if (covered && !TiesOut(*item)) return;
  ClipToHeader(painter, headerRight);
  painter.SelectColor(color ? color : item->EffectiveColor(staffColor, ViewIndex == 0));
  item->Draw(*this, *found, x);
  if (!covered && !LyricCursors.empty() && CarriesSyllable(*found)) {
    const int line = std::clamp(verse - 1, 0, static_cast<int>(LyricCursors.size()) - 1);
    TLyricCursor& cursor = LyricCursors[static_cast<std::size_t>(line)];
    cursor.MoveToSyllable(found->Number - 1);
    if (cursor.HasSyllable()) {
      painter.SelectColor(color ? color : staffColor);
      painter.DrawStaffText(kFontStaffLyric, x, LyricLinePosition(*this, line),
                            cursor.SyllableText());
    }
  }
  LiftClip(painter, headerRight);
  painter.SelectColor(staffColor);
}

void TScoreDrawInfo::DrawScoreLine(TClip clip, int x0, int y0) {
  for (int s = 0; s < ShownStaffCount; ++s) Shown(s).DrawStaff(clip, x0, y0);
  // The braces belong to the line's start; a later line has them in its header instead.
  if (CourtesyWidth == 0)
    DrawBraces(x0, y0);
  else
    DrawCourtesyFront(*this, clip.Left, y0);
}

std::vector<TBracedStaffs> TScoreDrawInfo::BracedStaffs() const {
  std::vector<TBracedStaffs> braced;
  std::optional<int> upper;
  for (int s = 0; s < ShownStaffCount; ++s) {
    const TStaffStyle style = Shown(s).Staff->StaffStyle;
    if (style == kStaffUpperGrand && !upper) {
      upper = s;
    } else if (style == kStaffLowerGrand && upper) {
      braced.push_back({*upper, s});
      upper.reset();
    }
  }
  return braced;
}

void TScoreDrawInfo::DrawBraces(int x, int y0) {
  for (const TBracedStaffs& pair : BracedStaffs()) {
    const TStaffDrawInfo& lower = Shown(pair.Lower);
    Painter->SelectColor(lower.StaffColorIndex());
    Painter->DrawBrace(x, y0 + Shown(pair.Upper).StaffY - 2 * Painter->Space,
                       y0 + lower.StaffY + 2 * Painter->Space);
  }
}

// Uses the same layering test as LayoutVertically; the two must agree, or names would be missing
// from rows or doubled on them.
bool TScoreDrawInfo::StartsRow(int viewIndex) const {
  if (viewIndex <= 0) return viewIndex == 0;
  return !(Score->LayoutOptionB() && Shown(viewIndex - 1).Staff->LayerWithNext);
}

int TScoreDrawInfo::NameMargin() {
  int widest = 0;
  Painter->AcquireMeasureDC();
  for (int s = 0; s < ShownStaffCount; ++s) {
    if (!StartsRow(s)) continue;
    const TMusicStaff& staff = *Shown(s).Staff;
    int width = Painter->TextWidth(kFontStaffBold, StaffNameOf(staff));
    if (IsGrandStaff(staff)) width += 4 * Painter->Space;
    widest = std::max(widest, width);
  }
  Painter->ReleaseMeasureDC();
  return 3 * Painter->Space + widest;
}

void TScoreDrawInfo::DrawStaffNames(int x, int y0, int margin) {
  for (int s = 0; s < ShownStaffCount; ++s) {
    if (!StartsRow(s)) continue;
    TStaffDrawInfo& info = Shown(s);
    const std::string_view name = StaffNameOf(*info.Staff);
    Painter->SelectColor(info.StaffColorIndex());
    Painter->StaffOrigin = y0 + info.StaffY;
    const int width = Painter->TextWidth(kFontStaffBold, name);
    Painter->DrawStaffText(kFontStaffBold, x + (margin - width) / 2, 0, name);
  }
}

}  // namespace ql
