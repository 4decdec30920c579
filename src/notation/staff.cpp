/*
 * Manages a staff's owned list of items and answers questions about it by index, by type and by
 * elapsed ticks. The constructor places a bar line at each end, and the searches and DeleteItem
 * treat those two as limits rather than content. Tick queries add up item durations in list order,
 * whereas SignaturesBefore follows play order, with a play state that each item updates in turn.
 */
#include "notation/staff.h"

#include <algorithm>

#include "notation/bar_line.h"
#include "notation/play_state.h"

namespace ql {

TMusicStaff::TMusicStaff() {
  Items.push_back(std::make_unique<TBarLineData>(kBarSingle, 1));
  auto closing = std::make_unique<TBarLineData>(kBarSingle, 1);
  StyleEndingBar(*closing, EndingBar);
  Items.push_back(std::move(closing));
}

TMusicStaff::~TMusicStaff() {
  // Owned items go from the last to the first, then the lyrics.
  while (!Items.empty()) Items.pop_back();
  Lyrics.reset();
}

TNotatedItem* TMusicStaff::GetItem(int i) const {
  if (i < 0 || i > LastIndex()) return nullptr;
  return Items[static_cast<std::size_t>(i)].get();
}

// Takes index 0 and ItemCount() as well, which puts the item outside a boundary bar. To stay
// inside the staff, pass 1 to LastIndex().
void TMusicStaff::InsertItem(std::unique_ptr<TNotatedItem> item, int i) {
  i = std::clamp(i, 0, ItemCount());
  Items.insert(Items.begin() + i, std::move(item));
}

bool TMusicStaff::DeleteItem(int i) {
  if (i <= 0 || i >= LastIndex()) return false;
  Items.erase(Items.begin() + i);
  return true;
}

void TMusicStaff::StyleEndingBar(TBarLineData& bar, int endingBar) {
  // Both fields are reset first, so a bar that was hidden for kEndingOpen shows again under
  // another style.
  bar.Visibility = kVisibilityDefault;
  bar.RepeatCount = 1;
  switch (endingBar) {
    case kEndingMasterRepeatClose:
      bar.BarStyle = kBarMasterRepeatClose;
      break;
    case kEndingSingle:
      bar.BarStyle = kBarSingle;
      break;
    case kEndingDouble:
      bar.BarStyle = kBarDouble;
      break;
    case kEndingOpen:
      bar.BarStyle = kBarSingle;
      bar.Visibility = kVisibilityNever;
      break;
    default:
      bar.BarStyle = kBarSectionClose;
      break;
  }
}

void TMusicStaff::SetEndingBar(int style) {
  EndingBar = style;
  if (Items.empty()) return;
  // The type check is what makes the static_cast valid.
  if (Items.back()->GetItemType() == kBarLineItem)
    StyleEndingBar(static_cast<TBarLineData&>(*Items.back()), style);
}

// A limit must lie beyond 6 steps from the centre, otherwise 7 is used: a top of -9 is kept, -6
// becomes -7.
void TMusicStaff::SetBoundaries(int top, int bottom) {
  BoundaryTop = top < -6 ? top : -7;
  BoundaryBottom = bottom > 6 ? bottom : 7;
}

// The search starts one step past i and needs a nonzero step. Without a match the index that ended
// the loop is returned, such as LastIndex() going forward or 0 going back, so callers must check
// for it.
int TMusicStaff::NextItemOfType(int i, int type, int step) const {
  for (i += step; i >= 1 && i <= LastIndex() - 1; i += step)
    if (Items[static_cast<std::size_t>(i)]->GetItemType() == type) break;
  return i;
}

int TMusicStaff::NextDurational(int i, int step) const {
  for (i += step; i >= 1 && i <= LastIndex() - 1; i += step)
    if (Items[static_cast<std::size_t>(i)]->IsDurational()) break;
  return std::clamp(i, 0, LastIndex());
}

// Here ticks is the time at from, and the result is the time at to. With quarters at 1 and 2,
// going from 1 at 0 ticks to 3 gives 384, and going back from 3 at 384 gives 0.
int TMusicStaff::DurationBetween(int to, int from, int ticks) const {
  to = std::clamp(to, 0, LastIndex());
  if (to == 0) return 0;
  for (; from < to; ++from)
    if (const TNotatedItem* item = GetItem(from)) ticks += item->GetDuration();
  for (; from > to; --from)
    if (const TNotatedItem* item = GetItem(from - 1)) ticks -= item->GetDuration();
  return ticks;
}

// Starts from a known pair of index and ticks to avoid a count from the beginning. Going forward
// it stops at the first index whose time reaches the target: with quarters from index 1 at 0
// ticks, target 300 gives index 3, at 384. Going back it stops at the first item that starts
// before the target, or at 0.
int TMusicStaff::IndexAtTicks(int target, int index, int ticks) const {
  if (target <= 0) return 0;
  if (ticks == target) return index;
  if (ticks < target) {
    while (ticks < target && index < LastIndex()) {
      if (const TNotatedItem* item = GetItem(index)) ticks += item->GetDuration();
      ++index;
    }
    return index;
  }
  do {
    --index;
    if (index < 1) return 0;
    if (const TNotatedItem* item = GetItem(index)) ticks -= item->GetDuration();
  } while (ticks >= target);
  return index;
}

TSignatureIndexes TMusicStaff::SignaturesBefore(int i) const {
  TSignatureIndexes found;
  std::vector<bool> visited(Items.size(), false);
  TStaffPlayState state;
  ResetPlayState(state);
  // Play order may revisit items through repeats and jumps; no correct play order takes
  // more steps than this, so a walk that would is stopped rather than left to spin.
  long stepsLeft = 1024L * static_cast<long>(Items.size()) + 1024;
  int index = 0;
  while (index >= 0 && index < i && index <= LastIndex() && stepsLeft-- > 0) {
    TNotatedItem& item = *Items[static_cast<std::size_t>(index)];
    // Only the first visit counts, so a repeat that returns to an earlier clef does not replace a
    // later one already found.
    if (!visited[static_cast<std::size_t>(index)]) {
      visited[static_cast<std::size_t>(index)] = true;
      switch (item.GetItemType()) {
        case kClefItem:
          found.Clef = index;
          break;
        case kKeyItem:
          found.Key = index;
          break;
        case kTimeSignatureItem:
          found.TimeSignature = index;
          break;
        default:
          break;
      }
    }
    // The next index is asked for before this item updates the state, so the order of these two
    // calls matters.
    const int next = item.NextPlayIndex(state, *this, index);
    item.UpdatePlayState(state);
    index = next;
  }
  return found;
}

int TMusicStaff::CountOfType(int type) const {
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), [type](const auto& item) {
    return item->GetItemType() == type;
  }));
}

// Levels outside 0 to 7 give 0; level 3, for example, gives 60.
int TMusicStaff::DefaultVelocity(int level) {
  static constexpr int kVelocities[8] = {10, 30, 45, 60, 75, 92, 108, 127};
  return level >= 0 && level < 8 ? kVelocities[level] : 0;
}

}  // namespace ql
