// Bars that hold rests only show one whole-bar rest.
#include <vector>

#include "import/format_steps.h"
#include "import/staff_utilities.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

// Moves the items one by one from old into out. A bar line after the first item has the bar before
// it checked before it is pushed itself, so closeBar sees just that bar's items.
void MergeWholeBarRests(TMusicStaff& staff) {
  TItemList old = std::move(staff.Items);
  TItemList& out = staff.Items;
  out.clear();
  out.reserve(old.size());
  int barLength = kTicksPerWhole;
  std::size_t barBegin = 0;  // in out, the first item after the last bar line
  auto closeBar = [&] {
    int firstRest = -1;
    int restEnd = -1;
    long long rests = 0;
    bool together = true;
    for (std::size_t k = barBegin; k < out.size(); ++k) {
      const TNotatedItem& item = *out[k];
      if (item.HasPitches()) return;
      if (item.GetItemType() != kRestNoteItem) continue;
      if (firstRest < 0) firstRest = static_cast<int>(k);
      // Rests at 4 and 6 fail here: restEnd is 5 when k is 6. The erase below relies on this,
      // since it removes the whole range up to restEnd.
      if (restEnd >= 0 && restEnd != static_cast<int>(k)) together = false;
      restEnd = static_cast<int>(k) + 1;
      rests += item.GetDuration();
    }
    if (firstRest < 0 || !together || rests != barLength ||
        barLength > TRestNote::kMaxExplicitLength)
      return;
    auto& rest = static_cast<TRestNote&>(*out[static_cast<std::size_t>(firstRest)]);
    rest.SetDurationCode(kDurationWhole);
    rest.ClearAttribute(TSongNote::Dotted);
    rest.ClearAttribute(TSongNote::DoubleDotted);
    rest.TripletPart = kGroupPartNone;
    // The length is counted in units of 12 ticks, so a 576-tick bar gives 48.
    rest.SetExplicitLength(barLength / 12, kDurationSixtyfourth);
    // With a single rest this range is empty and nothing is erased.
    out.erase(out.begin() + firstRest + 1, out.begin() + restEnd);
  };
  for (std::size_t i = 0; i < old.size(); ++i) {
    const int type = old[i]->GetItemType();
    if (type == kBarLineItem && i > 0) closeBar();
    if (type == kTimeSignatureItem) {
      const int ticks = static_cast<const TTimeSignatureData&>(*old[i]).BarTicks();
      barLength = ticks > 0 ? ticks : kTicksPerWhole;
    }
    out.push_back(std::move(old[i]));
    // Taken after the push and after any erase in closeBar, so it indexes the shortened list.
    if (type == kBarLineItem) barBegin = out.size();
  }
}

}  // namespace ql
