/*
 * Settles whether an item shows, falling back on its class's default visibility, and which colour
 * it then takes.
 */
#include "notation/item.h"

namespace ql {

void TNotatedItem::CopyAttributes(const TNotatedItem& from) {
  Visibility = from.Visibility;
  ItemColor = from.ItemColor;
}

bool TNotatedItem::IsVisible(bool onTopStaff) const {
  const int visibility = Visibility ? Visibility : DefaultVisibility();
  if (visibility == kVisibilityOnTopStaff) return onTopStaff;
  return visibility != kVisibilityNever;
}

int TNotatedItem::EffectiveColor(int staffColor, bool onTopStaff) const {
  // A highlight wins even on a hidden item: ItemColor 2 gives 5 + 2 - 1 = 6.
  if (ItemColor >= 1 && ItemColor <= 3) return kColorHighlight1 + ItemColor - 1;
  return IsVisible(onTopStaff) ? staffColor : kColorHiddenNotation;
}

}  // namespace ql
