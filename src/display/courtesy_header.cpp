#include "display/courtesy_header.h"

#include <algorithm>
#include <memory>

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

// The key as it reads on its own: its sharps and flats, without the naturals that
// cancelled the key before it, for the clef in force.
std::unique_ptr<TKeyData> Courtesy(const TKeyData& key, const TClefData* clef) {
  auto shown = std::make_unique<TKeyData>(key.Flats, key.Sharps);
  shown->SetClefInForce(clef ? clef->ClefType : key.ClefInForce);
  return shown;
}

}  // namespace

int CourtesyHeaderWidth(const TStaffDrawInfo& info) {
  const TInForce inForce = InForceAtLineStart(info);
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

int CourtesyHeaderWidth(const TScoreDrawInfo& view) {
  int width = 0;
  for (int i = 0; i < view.ShownStaffCount; ++i)
    width = std::max(width, CourtesyHeaderWidth(view.Shown(i)));
  return width;
}

void DrawCourtesyHeader(TStaffDrawInfo& info, int x) {
  const TInForce inForce = InForceAtLineStart(info);
  if (!inForce.Clef && !inForce.Key) return;
  TMusicFonts& painter = info.Painter();
  x += painter.Space / 2;
  if (inForce.Clef) {
    inForce.Clef->Draw(info, TLayoutEntry{}, x);
    x += inForce.Clef->MeasureWidth(info, TLayoutEntry{}) + painter.Space / 2;
  }
  if (inForce.Key) Courtesy(*inForce.Key, inForce.Clef)->Draw(info, TLayoutEntry{}, x);
}

}  // namespace ql
