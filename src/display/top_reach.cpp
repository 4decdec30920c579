// What sticks out above the top staff. The staff's own top boundary is a setting of the
// song and often too small for a tempo mark, a pedal sign or an ending written high above
// it; these reaches are measured from the positions the drawing slots use.
#include "display/top_reach.h"

#include <algorithm>
#include <cstdlib>

#include "display/bar_line_drawing.h"
#include "display/label_clearance.h"
#include "display/music_fonts.h"
#include "display/note_groups.h"
#include "display/score_layout.h"
#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/item_clearance.h"
#include "notation/score.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// The highest y (relative to the middle line, negative upward) an item of the top staff
// draws at, or 0 for an item that draws nothing above the staff.
int ItemTop(const TMusicFonts& painter, const TMusicScore& score, TMusicStaff& staff, int index,
            int voiceSide) {
  const TNotatedItem& item = *staff.GetItem(index);
  const int boundaryTop = staff.BoundaryTop;
  const int half = painter.Space / 2;
  const int text = TextHalfHeight(painter);
  if (item.IsDurational()) {
    const auto& note = static_cast<const TSongNote&>(item);
    int top = ItemClearance(item, -1) * half - half;
    // A slur arches up to two spaces beyond what it clears.
    if (note.HasAttribute(TSongNote::SlurIn) || note.HasAttribute(TSongNote::SlurOut))
      top -= 2 * painter.Space;
    return top;
  }
  if (item.IsExpression()) {
    const auto& expression = static_cast<const TNtnGeneralExpression&>(item);
    const int y = expression.ExpressionPosition * half;
    int top = y;
    for (const TLabelPiece& piece : expression.Label())
      top = std::min(top, piece.Sign == kNoSign ? y - text : y - SignHeight(painter));
    // A coda sign stands two and a half spaces above its word.
    if (item.GetItemType() == kFlowDirectionItem &&
        static_cast<const TFlowDirection&>(item).FlowType == kFlowCoda)
      top = std::min(top, y - 5 * half - SignHeight(painter));
    // A label at a slurred note may be lifted clear of the slur's arc.
    const TLabelReach reach = LabelReach(painter, expression);
    const int lifted =
        LabelPositionRange(painter, &staff, index, expression.ExpressionPosition, reach, voiceSide)
            .Highest;
    if (lifted < expression.ExpressionPosition)
      top = std::min(top, lifted * painter.Space / 2 - reach.Above);
    return top;
  }
  switch (item.GetItemType()) {
    case kSpecialEndingItem:
      return std::min((boundaryTop + 3) * half - text, (boundaryTop + 1) * half - painter.Space);
    case kBarLineItem: {
      const bool repeatCount =
          static_cast<const TBarLineData&>(item).BarStyle == kBarLocalRepeatClose;
      int top = repeatCount ? -8 * half - text : 0;
      if (score.MeasureNumberStyle != 0 && score.MeasureNumberInterval > 0)
        top = std::min(top, BarNumberPosition(staff, index) * half - painter.Space / 3 - text);
      return top;
    }
    default:
      return 0;
  }
}

}  // namespace

int LoweredLabelReach(const TStaffDrawInfo& info) {
  if (!info.Staff) return 0;
  const TMusicFonts& painter = info.Painter();
  TMusicStaff& staff = *info.Staff;
  int bottom = 0;
  for (int i = 0; i < staff.ItemCount(); ++i) {
    const TNotatedItem* item = staff.GetItem(i);
    if (!item || !item->IsExpression() || !item->IsVisible(info.ViewIndex == 0)) continue;
    const auto& expression = static_cast<const TNtnGeneralExpression&>(*item);
    const TLabelReach reach = LabelReach(painter, expression);
    const int lowered = LabelPositionRange(painter, &staff, i, expression.ExpressionPosition, reach,
                                           VoiceSide(info))
                            .Lowest;
    if (lowered > expression.ExpressionPosition)
      bottom = std::max(bottom, lowered * painter.Space / 2 + reach.Below);
  }
  return bottom;
}

int TopMarkReach(const TStaffDrawInfo& info) {
  if (!info.Staff) return 0;
  const TMusicFonts& painter = info.Painter();
  const TMusicScore& score = info.Score();
  TMusicStaff& staff = *info.Staff;
  int top = 0;
  for (int i = 0; i < staff.ItemCount(); ++i) {
    const TNotatedItem* item = staff.GetItem(i);
    if (!item || !item->IsVisible(true)) continue;
    top = std::min(top, ItemTop(painter, score, staff, i, VoiceSide(info)));
  }
  return -top;
}

}  // namespace ql
