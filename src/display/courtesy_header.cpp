#include "display/courtesy_header.h"

#include <algorithm>
#include <memory>

#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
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

int CourtesyHeaderWidth(const TStaffDrawInfo& info) {
  TInForce inForce = InForceAtLineStart(info);
  int width = WidthOf(info, inForce);
  if (width == 0) return 0;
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

int CourtesyHeaderWidth(const TScoreDrawInfo& view) {
  int width = 0;
  for (int i = 0; i < view.ShownStaffCount; ++i)
    width = std::max(width, CourtesyHeaderWidth(view.Shown(i)));
  return width;
}

bool UnderCourtesyHeader(const TStaffDrawInfo& info, const TLayoutEntry& entry, int x,
                         int headerRight) {
  if (x >= headerRight) return false;
  return entry.ItemIndex < info.LeadInEnd || x + entry.Width <= headerRight;
}

void DrawCourtesyHeader(TStaffDrawInfo& info, int x, int lineX) {
  TInForce inForce = InForceAtLineStart(info);
  if (!inForce.Clef && !inForce.Key) return;
  // The entries the header covers are those the drawing pass leaves out under it.
  const int right = x + (info.Owner ? info.Owner->CourtesyWidth : 0);
  int ex = lineX;
  for (int e = 0; e < info.EntryCount && ex < right; ++e) {
    const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
    if (!entry.LineStart && UnderCourtesyHeader(info, entry, ex, right))
      Apply(inForce, ItemOfEntry(info, entry));
    ex += entry.Width;
  }
  TMusicFonts& painter = info.Painter();
  x += painter.Space / 2;
  if (inForce.Clef) {
    inForce.Clef->Draw(info, TLayoutEntry{}, x);
    x += inForce.Clef->MeasureWidth(info, TLayoutEntry{}) + painter.Space / 2;
  }
  if (inForce.Key) Courtesy(*inForce.Key, inForce.Clef)->Draw(info, TLayoutEntry{}, x);
}

}  // namespace ql
