// Bar lines, with notes split and tied across them.
#include "import/format_steps.h"
#include "import/staff_utilities.h"
#include "notation/audit.h"
#include "notation/bar_line.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

int BarLengthOf(const TTimeSignatureData& signature) {
  const int ticks = signature.BarTicks();
  return ticks > 0 ? ticks : kTicksPerWhole;
}

// Items that are walked past without their length being split: a bar line can only
// stand before or after them.
bool Splittable(const TNotatedItem& item) {
  const auto& note = static_cast<const TSongNote&>(item);
  return note.TripletPart == kGroupPartNone && item.GetItemType() != kRestChordItem &&
         !note.HasSplitStem();
}

}  // namespace

void InsertBarLines(TMusicStaff& staff) {
  SetAccidentalModes(staff, true);
  TItemList old = std::move(staff.Items);
  TItemList& out = staff.Items;
  out.clear();
  out.reserve(old.size() + old.size() / 4 + 8);

  long long time = 0;
  long long barEnd = kTicksPerWhole;
  int barLength = kTicksPerWhole;
  bool barStart = true;
  bool stopped = false;     // an item that cannot be split crosses a bar end
  std::size_t lastBar = 0;  // where in out the last bar line stands
  auto startBar = [&] {
    if (!barStart) return;
    out.push_back(std::make_unique<TBarLineData>(kBarSingle));
    lastBar = out.size() - 1;
    barStart = false;
  };
  auto barReached = [&] {
    if (time < barEnd) return;
    barStart = true;
    barEnd += barLength;
  };

  for (std::size_t i = 0; i + 1 < old.size(); ++i) {
    std::unique_ptr<TNotatedItem> item = std::move(old[i]);
    if (stopped) {
      out.push_back(std::move(item));
      continue;
    }
    if (out.size() >= static_cast<std::size_t>(kFormattedStaffLimit)) {
      // Full: the staff ends with its last whole bar; what follows is not shown.
      EndItemsAt(out, lastBar);
      barStart = true;
      break;
    }
    const int type = item->GetItemType();
    if (type == kBarLineItem) {
      const auto& bar = static_cast<const TBarLineData&>(*item);
      if (barStart) {
        barStart = false;
      } else if (bar.BarStyle != kBarSingle) {
        barEnd = time + barLength;
      } else {
        continue;  // a single bar line out of place goes; the bars are counted anew
      }
      out.push_back(std::move(item));
      lastBar = out.size() - 1;
      continue;
    }
    if (type == kTimeSignatureItem) {
      startBar();
      const int length = BarLengthOf(static_cast<const TTimeSignatureData&>(*item));
      barEnd += length - barLength;
      barLength = length;
      if (barEnd <= time) {
        // The new signature would have ended the bar already: the bar ends short here and
        // the new one starts with the signature.
        out.push_back(std::make_unique<TBarLineData>(kBarSingle));
        lastBar = out.size() - 1;
        barEnd = time + barLength;
      }
      out.push_back(std::move(item));
      continue;
    }
    // A key change at a bar start stands after the bar line, as a reader expects it.
    if (type == kSpecialEndingItem || type == kKeyItem) startBar();
    if (!item->IsDurational()) {
      out.push_back(std::move(item));
      continue;
    }
    int length = item->GetDuration();
    for (;;) {
      startBar();
      if (time + length > barEnd && !Splittable(*item)) {
        stopped = true;
        time += length;
        out.push_back(std::move(item));
        break;
      }
      if (time + length > barEnd) {
        const int before = static_cast<int>(barEnd - time);
        AppendContinuations(out, *item, before);
        length -= before;
        time = barEnd;
        barReached();
        continue;
      }
      if (length != item->GetDuration())
        AppendResized(out, std::move(item), length);
      else
        out.push_back(std::move(item));
      time += length;
      barReached();
      break;
    }
  }
  if (!stopped && !barStart && time > barEnd - barLength && time < barEnd)
    AppendRests(out, static_cast<int>(barEnd - time),
                static_cast<std::size_t>(kFormattedStaffLimit));
  out.push_back(std::move(old.back()));
  AuditStaff(staff);
  SetAccidentalModes(staff, false);
}

}  // namespace ql
