#include "display/courtesy_header.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "display/bar_line_drawing.h"
#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/staff_labels.h"
#include "notation/bar_line.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

struct TInForce {
  const TClefData* Clef = nullptr;
  const TKeyData* Key = nullptr;
};

// The last clef and key before the line's first item; none when the line starts at the
// beginning of the staff, where the staff's own signatures stand.
TInForce InForceAtLineStart(const TStaffDrawInfo& info) {
  TInForce found;
  if (!info.Staff || info.Cursor.Index <= 0) return found;
  for (int i = std::min(info.Cursor.Index, info.Staff->ItemCount()) - 1; i >= 0; --i) {
    const TNotatedItem* item = info.Staff->GetItem(i);
    if (!item) continue;
    if (!found.Clef && item->GetItemType() == kClefItem)
      found.Clef = static_cast<const TClefData*>(item);
    if (!found.Key && item->GetItemType() == kKeyItem)
      found.Key = static_cast<const TKeyData*>(item);
    if (found.Clef && found.Key) break;
  }
  return found;
}

// What a clef or key item of the line puts in force.
void Apply(TInForce& inForce, const TNotatedItem* item) {
  if (!item) return;
  if (item->GetItemType() == kClefItem) inForce.Clef = static_cast<const TClefData*>(item);
  if (item->GetItemType() == kKeyItem) inForce.Key = static_cast<const TKeyData*>(item);
}

// The key as it reads on its own: its sharps and flats, without the naturals that
// cancelled the key before it, for the clef in force.
std::unique_ptr<TKeyData> Courtesy(const TKeyData& key, const TClefData* clef) {
  auto shown = std::make_unique<TKeyData>(key.Flats, key.Sharps);
  shown->SetClefInForce(clef ? clef->ClefType : key.ClefInForce);
  return shown;
}

int WidthOf(const TStaffDrawInfo& info, const TInForce& inForce) {
  if (!inForce.Clef && !inForce.Key) return 0;
  const TMusicFonts& painter = info.Painter();
  // Half a space before the header and a whole one after it, before the first note.
  int width = painter.Space / 2 + painter.Space;
  if (inForce.Clef) width += inForce.Clef->MeasureWidth(info, TLayoutEntry{}) + painter.Space / 2;
  if (inForce.Key)
    width += Courtesy(*inForce.Key, inForce.Clef)->MeasureWidth(info, TLayoutEntry{}) +
             painter.Space / 2;
  return width;
}

}  // namespace

int CourtesySignsWidth(const TStaffDrawInfo& info) {
  TInForce inForce = InForceAtLineStart(info);
  int width = WidthOf(info, inForce);
  for (int e = 0; e < info.EntryCount; ++e) {
    const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
    if (entry.LineStart) continue;
    if (entry.ItemIndex >= info.LeadInEnd) break;
    const TNotatedItem* item = ItemOfEntry(info, entry);
    if (!item || (item->GetItemType() != kClefItem && item->GetItemType() != kKeyItem)) continue;
    Apply(inForce, item);
    width = std::max(width, WidthOf(info, inForce));
  }
  return width;
}

namespace {

// How far the number of the top staff's first visible item, a bar line, reaches left of the
// half space the header keeps clear before that item.
int NumberReach(const TStaffDrawInfo& info) {
  for (int e = 0; e < info.EntryCount; ++e) {
    const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
    if (entry.LineStart || entry.ItemIndex != info.LeadInEnd) continue;
    const TNotatedItem* item = ItemOfEntry(info, entry);
    if (!item || item->GetItemType() != kBarLineItem || entry.Hidden) return 0;
    const auto& bar = static_cast<const TBarLineData&>(*item);
    const std::optional<int> number = ShownBarNumber(bar, info, entry);
    if (!number) return 0;
    TMusicFonts& painter = info.Painter();
    const int half = painter.BarNumberWidth(info.Score().MeasureNumberStyle, *number) / 2;
    return std::max(
        0, half + painter.LineWeight - bar.MeasureWidth(info, entry) / 2 - painter.Space / 2);
  }
  return 0;
}

}  // namespace

void LayOutCourtesyHeader(TScoreDrawInfo& view) {
  view.CourtesyWidth = view.CourtesyStavesX = view.CourtesySignsX = 0;
  view.CourtesyNumberReach = 0;
  view.CourtesyLabels.clear();
  bool later = false;
  for (int i = 0; i < view.ShownStaffCount; ++i) later = later || view.Shown(i).LeadInEnd > 0;
  if (!later) return;
  const int space = view.Painter->Space;
  view.CourtesyLabels = HeaderLabels(view);
  int labels = 0;
  for (const THeaderLabel& label : view.CourtesyLabels) labels = std::max(labels, label.Width);
  const bool braced = !view.BracedStaffs().empty();
  const TStaffDrawInfo& top = view.Shown(0);
  const int opening = OpeningBarLineWidth(top);
  // A space and a half between the labels, or the edge, and what opens the staves: the
  // brace's points or the bracket's hooks reach into it.
  int staves = labels > 0 ? space / 2 + labels : 0;
  if (labels > 0 || braced || OpeningBarLineBrackets(top)) staves += 3 * space / 2;
  if (braced) staves += view.Painter->BraceWidth();
  int signs = 0;
  for (int i = 0; i < view.ShownStaffCount; ++i)
    signs = std::max(signs, CourtesySignsWidth(view.Shown(i)));
  view.CourtesyStavesX = staves;
  view.CourtesySignsX = staves + opening;
  view.CourtesyWidth = view.CourtesySignsX + (signs > 0 ? signs : space);
  view.CourtesyNumberReach = NumberReach(top);
}

bool UnderCourtesyHeader(const TStaffDrawInfo& info, const TLayoutEntry& entry, int x,
                         int headerRight) {
  if (x >= headerRight) return false;
  return entry.ItemIndex < info.LeadInEnd || x + entry.Width <= headerRight;
}

void DrawCourtesyHeader(TStaffDrawInfo& info, int x, int lineX) {
  TInForce inForce = InForceAtLineStart(info);
  // The entries the header covers are those the drawing pass leaves out under it.
  const int right = x + (info.Owner ? info.Owner->CourtesyWidth : 0);
  int ex = lineX;
  for (int e = 0; e < info.EntryCount && ex < right; ++e) {
    const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
    if (!entry.LineStart && UnderCourtesyHeader(info, entry, ex, right))
      Apply(inForce, ItemOfEntry(info, entry));
    ex += entry.Width;
  }
  if (!inForce.Clef && !inForce.Key) return;
  TMusicFonts& painter = info.Painter();
  x += (info.Owner ? info.Owner->CourtesySignsX : 0) + painter.Space / 2;
  if (inForce.Clef) {
    inForce.Clef->Draw(info, TLayoutEntry{}, x);
    x += inForce.Clef->MeasureWidth(info, TLayoutEntry{}) + painter.Space / 2;
  }
  if (inForce.Key) Courtesy(*inForce.Key, inForce.Clef)->Draw(info, TLayoutEntry{}, x);
}

void DrawCourtesyFront(TScoreDrawInfo& view, int x, int y0) {
  if (view.CourtesyWidth == 0) return;
  TMusicFonts& painter = *view.Painter;
  const int staves = x + view.CourtesyStavesX;
  for (int i = 0; i < view.ShownStaffCount; ++i) {
    TStaffDrawInfo& info = view.Shown(i);
    painter.StaffOrigin = y0 + info.StaffY;
    painter.SelectColor(info.StaffColorIndex());
    DrawOpeningBarLine(info, staves);
  }
  view.DrawBraces(staves, y0);
  int column = 0;
  for (const THeaderLabel& label : view.CourtesyLabels) column = std::max(column, label.Width);
  // Centred in their column, as the names are in the margin; a grand staff's label stands
  // between its two staffs.
  for (const THeaderLabel& label : view.CourtesyLabels) {
    const TStaffDrawInfo& first = view.Shown(label.First);
    painter.SelectColor(first.StaffColorIndex());
    painter.StaffOrigin = y0 + (first.StaffY + view.Shown(label.Last).StaffY) / 2;
    painter.DrawStaffText(kFontStaffBold, x + painter.Space / 2 + (column - label.Width) / 2, 0,
                          label.Text);
  }
}

}  // namespace ql
