#include "notation/item.h"

namespace ql {

void TNotatedItem::CopyAttributes(const TNotatedItem& from) {
  Visibility = from.Visibility;
  ItemColor = from.ItemColor;
}

}  // namespace ql
