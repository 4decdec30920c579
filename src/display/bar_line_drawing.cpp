// The drawing slots of bar lines and numbered endings.
#include "display/bar_line_drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/note_glyphs.h"
#include "notation/expressions.h"
#include "notation/item_clearance.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

// Where a bar number stands when nothing is in its way, and where a repeat count stands.
constexpr int kBarNumberOnStaff = -9;
constexpr int kRepeatCountOnStaff = -8;

bool IsOrchestral(const TStaffDrawInfo* info) {
  return info && info->Staff && info->Staff->StaffStyle == kStaffOrchestral;
}

bool AnyShownOrchestral(const TStaffDrawInfo& info) {
  const TScoreDrawInfo& view = *info.Owner;
  for (int i = 0; i < view.ShownStaffCount; ++i)
    if (IsOrchestral(&view.Shown(i))) return true;
  return false;
}

// The visible bar line of the entry just before this one, or null.
const TBarLineData* BarLineBefore(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  const int at = LineEntryIndex(info, entry);
  if (at <= 0) return nullptr;
  const TLayoutEntry& previous = info.Entries[static_cast<std::size_t>(at - 1)];
  if (previous.Hidden || previous.Kind != kEntryBarLine) return nullptr;
  const TNotatedItem* item = ItemOfEntry(info, previous);
  if (!item || item->GetItemType() != kBarLineItem) return nullptr;
  return static_cast<const TBarLineData*>(item);
}

// The durational item nearest to index in one direction, stopping at the next bar line.
const TNotatedItem* NeighbourNote(const TMusicStaff& staff, int index, int step) {
  for (int i = index + step; i >= 0 && i < staff.ItemCount(); i += step) {
    const TNotatedItem* item = staff.GetItem(i);
    if (!item || item->GetItemType() == kBarLineItem) return nullptr;
    if (item->IsDurational()) return item;
  }
  return nullptr;
}

int OpeningBarKind(const TStaffDrawInfo& info) {
  return IsOrchestral(&info) || AnyShownOrchestral(info) ? kBarSectionOpen : kBarSingle;
}

bool OpeningBarLineShows(const TStaffDrawInfo& info) {
  return OpeningBarKind(info) != kBarSingle || info.Owner->ShownStaffCount > 1;
}

}  // namespace

bool OpeningBarLineBrackets(const TStaffDrawInfo& info) {
  return OpeningBarKind(info) == kBarSectionOpen;
}

int OpeningBarLineWidth(const TStaffDrawInfo& info) {
  return OpeningBarLineShows(info) ? info.Painter().BarLineWidth(OpeningBarKind(info)) : 0;
}

void DrawOpeningBarLine(TStaffDrawInfo& info, int x) {
  if (!info.Staff) return;
  TMusicFonts& painter = info.Painter();
  const TScoreDrawInfo& view = *info.Owner;
  if (info.InTopRow() && info.ViewIndex == 0 && IsOrchestral(&info))
    painter.DrawBracketEnd(x, true);
  if (info.InLastRow() && info.ViewIndex == view.LastRowStart && IsOrchestral(&info))
    painter.DrawBracketEnd(x, false);
  if (!OpeningBarLineShows(info)) return;
  const TBarStroke stroke = BarStroke(info, TLayoutEntry{});
  painter.DrawBarLine(x, OpeningBarKind(info), stroke.Top, stroke.Bottom);
}

int BarNumberPosition(const TMusicStaff& staff, int barIndex) {
  // A number's frame reaches two positions from its centre, a repeat count's text the same.
  constexpr int kHalfHeight = 2;
  int position = kBarNumberOnStaff;
  // The count of a repeat that closes here, or on the bar line just before (the strokes of
  // a closing and an opening repeat), stands where the number would.
  for (const int i : {barIndex, barIndex - 1}) {
    const TNotatedItem* item = staff.GetItem(i);
    if (item && item->GetItemType() == kBarLineItem &&
        static_cast<const TBarLineData*>(item)->BarStyle == kBarLocalRepeatClose)
      position = kRepeatCountOnStaff - 2 * kHalfHeight - 1;
  }
  for (const int step : {-1, 1}) {
    // Clear of the marks written beside the bar line above the staff ("D.S. al Coda" ends
    // at it, a "Coda" starts after it), half a label high, a coda sign more above its word.
    for (int i = barIndex + step; i >= 0 && i < staff.ItemCount(); i += step) {
      const TNotatedItem* item = staff.GetItem(i);
      if (!item || item->IsDurational() || item->GetItemType() == kBarLineItem) break;
      if (!item->IsExpression() || !item->IsVisible(true)) continue;
      const auto& expression = static_cast<const TNtnGeneralExpression&>(*item);
      if (expression.ExpressionPosition >= 0) continue;
      int top = expression.ExpressionPosition - kHalfHeight;
      if (item->GetItemType() == kFlowDirectionItem &&
          static_cast<const TFlowDirection&>(*item).FlowType == kFlowCoda)
        top -= 5 + kHalfHeight;
      position = std::min(position, top - 1 - kHalfHeight);
    }
    const TNotatedItem* note = NeighbourNote(staff, barIndex, step);
    if (!note) continue;
    // Clear of the note's highest mark, whose accidentals stand a position higher still.
    position = std::min(position, ItemClearance(*note, -1) - 1 - kHalfHeight - 1);
  }
  return position;
}

int EffectiveBarKind(const TBarLineData& bar, const TStaffDrawInfo& info,
                     const TLayoutEntry& entry) {
  if (entry.ItemIndex == 0) return OpeningBarKind(info);
  if (!info.Staff || entry.ItemIndex == info.Staff->LastIndex()) return bar.BarStyle;
  const TBarLineData* previous = BarLineBefore(info, entry);
  if (!previous) return bar.BarStyle;
  const int style = bar.BarStyle;
  const int before = previous->BarStyle;
  if (style == kBarSectionOpen && before == kBarSectionClose) return kBarDouble;
  if (style == kBarLocalRepeatOpen && before == kBarLocalRepeatClose) return kBarKindRepeatDots;
  if (style == kBarMasterRepeatOpen && before == kBarMasterRepeatClose) return kBarLocalRepeatOpen;
  return style;
}

TBarStroke BarStroke(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  TBarStroke stroke;
  if (!info.Staff) return stroke;
  const TMusicStaff& staff = *info.Staff;
  if (entry.ItemIndex == 0) {
    // The opening bar line joins the whole group.
    if (!info.InTopRow()) stroke.Top = staff.BoundaryTop;
    if (!info.InLastRow()) stroke.Bottom = staff.BoundaryBottom;
  } else if (staff.StaffStyle == kStaffUpperGrand) {
    if (!info.InLastRow()) stroke.Bottom = staff.BoundaryBottom;
  } else if (staff.StaffStyle == kStaffLowerGrand) {
    if (!info.InTopRow()) stroke.Top = staff.BoundaryTop;
  } else if (staff.StaffStyle == kStaffOrchestral) {
    if (!info.InTopRow() && IsOrchestral(info.ShownAbove())) stroke.Top = staff.BoundaryTop;
    if (!info.InLastRow() && IsOrchestral(info.ShownBelow())) stroke.Bottom = staff.BoundaryBottom;
  }
  return stroke;
}

int TBarLineData::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const {
  return info.Painter().BarLineWidth(EffectiveBarKind(*this, info, entry));
}

std::optional<int> ShownBarNumber(const TBarLineData& bar, const TStaffDrawInfo& info,
                                  const TLayoutEntry& entry) {
  if (!info.Staff) return std::nullopt;
  const TMusicScore& score = info.Score();
  const int interval = score.MeasureNumberInterval;
  const bool opening = entry.ItemIndex == 0;
  const bool closing = entry.ItemIndex == info.Staff->LastIndex();
  if (info.ViewIndex != 0 || score.MeasureNumberStyle == 0 || bar.NotCounted || opening ||
      closing || interval <= 0 || entry.NoNumber)
    return std::nullopt;
  // A start number from a file may be anything; the sum must not overflow.
  const int64_t number = int64_t{entry.Number} + score.MeasureStart;
  if (number % interval != 0 || number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<int>(number);
}

void TBarLineData::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  if (!info.Staff) return;
  TMusicFonts& painter = info.Painter();
  const TMusicStaff& staff = *info.Staff;
  const int kind = EffectiveBarKind(*this, info, entry);
  const int width = painter.BarLineWidth(kind);
  const bool opening = entry.ItemIndex == 0;

  const bool repeatCount = BarStyle == kBarLocalRepeatClose && info.InTopRow();
  if (const std::optional<int> number = ShownBarNumber(*this, info, entry))
    painter.DrawBarNumber(x + width / 2, BarNumberPosition(staff, entry.ItemIndex),
                          info.Score().MeasureNumberStyle, *number);

  if (repeatCount) {
    char count[8];
    std::snprintf(count, sizeof count, "(%u)", unsigned{RepeatCount});
    const int textWidth = painter.TextWidth(kFontStaffBold, count);
    painter.DrawStaffText(kFontStaffBold, x + width / 2 - textWidth / 2, kRepeatCountOnStaff,
                          count);
  }

  if (opening) {
    DrawOpeningBarLine(info, x);
    return;
  }
  const TBarStroke stroke = BarStroke(info, entry);
  painter.DrawBarLine(x, kind, stroke.Top, stroke.Bottom);
}

int TSpecialEnding::MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry&) const {
  return info.Painter().TextWidth(kFontStaffBold, "1");
}

void TSpecialEnding::Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const {
  if (!info.Staff) return;
  TMusicFonts& painter = info.Painter();
  // The bracket reaches from the ending to the next bar line on the line.
  int reach = 0;
  const TBarLineData* closing = nullptr;
  int closingWidth = 0;
  const int at = LineEntryIndex(info, entry);
  if (at >= 0)
    for (int e = at; e < LineEntryCount(info); ++e) {
      const TLayoutEntry& next = info.Entries[static_cast<std::size_t>(e)];
      if (e > at && next.Kind == kEntryBarLine) {
        const TNotatedItem* item = next.Hidden ? nullptr : ItemOfEntry(info, next);
        if (item && item->GetItemType() == kBarLineItem) {
          closing = static_cast<const TBarLineData*>(item);
          closingWidth = item->MeasureWidth(info, next);
        }
        break;
      }
      reach += next.Width;
    }
  const int b = info.Staff->BoundaryTop;
  painter.DrawStaffText(kFontStaffBold, x, b + 3, Label());
  const int lineY = painter.PositionY(b + 1);
  // The hook is two spaces long but stops at the first ledger line above the staff.
  const int hookY = painter.PositionY(b + 1 > -9 ? -6 : b + 5);
  painter.DrawVLine(x, hookY, lineY);
  // An ending that closes with a repeat is shut over the repeat's last stroke, so that the
  // reader sees where to go back from; one that the music leaves open stops a space short.
  const bool repeats = closing && (closing->BarStyle == kBarLocalRepeatClose ||
                                   closing->BarStyle == kBarMasterRepeatClose);
  if (!repeats) {
    painter.DrawLine(x, lineY, x + reach - painter.Space, lineY);
    return;
  }
  const int end = x + reach + closingWidth - painter.LineWeight;
  painter.DrawLine(x, lineY, end, lineY);
  painter.DrawVLine(end, hookY, lineY);
}

}  // namespace ql
