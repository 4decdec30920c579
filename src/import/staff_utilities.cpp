/*
 * Splits, ties, removes and inserts items in a staff's list. An item's start is worked out as the
 * sum of the lengths before it, so changing one length shifts all that follows. Lengths are made
 * up from the import durations, longest first, with ContinuationOf supplying the extra tied
 * pieces. InsertAtTimes relies on this: it cuts an item with AppendContinuations and finishes it
 * with AppendResized, so that later items keep their times.
 */
#include "import/staff_utilities.h"

#include <algorithm>

#include "import/durations.h"
#include "notation/chord.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

namespace {

// The quarter is only a starting value, which Continuation replaces. Of the note's attributes none
// is copied; the piece has just the tie onward.
std::unique_ptr<TMusicNote> ContinuationNote(const TMusicNote& note) {
  auto piece =
      std::make_unique<TMusicNote>(note.Position, kDurationQuarter,
                                   static_cast<uint16_t>(1u << TSongNote::TieOut), note.Accidental);
  piece->StemDirection = note.StemDirection;
  return piece;
}

std::unique_ptr<TNotatedItem> Continuation(const TNotatedItem& item, const TDurationValue& value) {
  std::unique_ptr<TNotatedItem> piece = ContinuationOf(item);
  SetItemDuration(*piece, value);
  return piece;
}

}  // namespace

std::unique_ptr<TNotatedItem> ContinuationOf(const TNotatedItem& item) {
  switch (item.GetItemType()) {
    case kMusicNoteItem:
      return ContinuationNote(static_cast<const TMusicNote&>(item));
    case kRestNoteItem:
    case kRestChordItem:
      return std::make_unique<TRestNote>();
    case kChordItem: {
      const auto& chord = static_cast<const TChordData&>(item);
      auto piece = std::make_unique<TChordData>();
      for (int i = 0; i < chord.GetNoteCount(); ++i) {
        std::unique_ptr<TMusicNote> note = ContinuationNote(*chord.GetNote(i));
        note->SetAttribute(TSongNote::ChordMember);
        piece->InsertNote(std::move(note));
      }
      piece->StemDirection = chord.StemDirection;
      piece->ArrangeChord();
      return piece;
    }
    default:
      throw TPreconditionFailure();
  }
}

// The last piece is tied onward too, so the caller must put the rest of the sound after it. A
// remainder shorter than the shortest length is dropped.
void AppendContinuations(TItemList& out, const TNotatedItem& like, int ticks) {
  while (const TDurationValue* value = LargestDurationUpTo(ticks)) {
    out.push_back(Continuation(like, *value));
    ticks -= value->Ticks;
  }
}

void AppendResized(TItemList& out, std::unique_ptr<TNotatedItem> item, int ticks) {
  // The pieces, longest first; the item itself takes the last and shortest.
  std::vector<const TDurationValue*> pieces;
  while (const TDurationValue* value = LargestDurationUpTo(ticks)) {
    pieces.push_back(value);
    ticks -= value->Ticks;
  }
  // Here the item ends up longer than ticks asked for, as it is kept rather than lost.
  if (pieces.empty()) pieces.push_back(&kImportDurations[std::size(kImportDurations) - 1]);
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
    out.push_back(Continuation(*item, *pieces[i]));
  SetItemDuration(*item, *pieces.back());
  out.push_back(std::move(item));
}

void AppendRests(TItemList& out, int ticks, std::size_t limit) {
  while (out.size() < limit) {
    const TDurationValue* value = LargestDurationUpTo(ticks);
    if (!value) return;
    auto rest = std::make_unique<TRestNote>();
    SetItemDuration(*rest, *value);
    out.push_back(std::move(rest));
    ticks -= value->Ticks;
  }
}

// The backward search stops at the nearest item with a length. If that is a rest, SetTieOut leaves
// it alone and no earlier tie is touched.
void EndItemsAt(TItemList& out, std::size_t last) {
  out.resize(std::min(out.size(), last + 1));
  for (std::size_t i = out.size(); i-- > 0;) {
    if (!out[i]->IsDurational()) continue;
    SetTieOut(*out[i], false);
    return;
  }
}

// Reads the item's own attribute; the notes inside a chord are not looked at.
bool HasTieOut(const TNotatedItem& item) {
  const auto* note = dynamic_cast<const TSongNote*>(&item);
  return note && item.IsNote() && note->HasAttribute(TSongNote::TieOut);
}

void SetTieOut(TNotatedItem& item, bool on) {
  if (!item.IsNote()) return;
  for (int i = 0; i < item.GetNoteCount(); ++i) {
    TMusicNote& note = *item.GetNote(i);
    on ? note.SetAttribute(TSongNote::TieOut) : note.ClearAttribute(TSongNote::TieOut);
  }
  if (item.GetItemType() == kChordItem) {
    auto& chord = static_cast<TChordData&>(item);
    // The chord's own flag is cleared whatever on is; the wish is set on its notes, before
    // ArrangeChord runs.
    chord.ClearAttribute(TSongNote::TieOut);
    chord.ArrangeChord();
  }
}

int TotalDuration(const TMusicStaff& staff) {
  long long ticks = 0;
  for (const auto& item : staff.Items) ticks += item->GetDuration();
  return static_cast<int>(std::min<long long>(ticks, 0x7FFFFFFF));
}

void RemoveRedundantSignatures(TMusicStaff& staff) {
  static constexpr int kTypes[] = {kKeyItem,           kBarLineItem, kSpecialEndingItem, kPatchItem,
                                   kTimeSignatureItem, kTempoItem,   kDynamicLevelItem};
  for (int type : kTypes) {
    TItemList& items = staff.Items;
    TItemList kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The boundary bar lines stay whatever stands next to them.
      const bool boundary = i == 0 || i + 1 == items.size();
      // Looking only ahead matters, since items already passed have been moved out. Of three keys
      // in a row the first two go and the last stays. A bar line right before the closing one goes
      // as well.
      if (!boundary && items[i]->GetItemType() == type && items[i + 1]->GetItemType() == type)
        continue;
      kept.push_back(std::move(items[i]));
    }
    items = std::move(kept);
  }
}

void RemoveRepeatedTimeSignatures(TMusicStaff& staff) {
  TItemList& items = staff.Items;
  TItemList kept;
  kept.reserve(items.size());
  const TTimeSignatureData* inForce = nullptr;
  for (auto& item : items) {
    if (item->GetItemType() == kTimeSignatureItem) {
      const auto& time = static_cast<const TTimeSignatureData&>(*item);
      if (inForce && time.Beats == inForce->Beats && time.BeatValue == inForce->BeatValue &&
          time.SignatureStyle == inForce->SignatureStyle)
        continue;
      // The pointer stays valid when the item moves to kept, because only its owner changes, not
      // the object.
      inForce = &time;
    }
    kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

std::vector<int> StartTimes(const TMusicStaff& staff) {
  std::vector<int> times;
  times.reserve(staff.Items.size());
  long long t = 0;
  for (const auto& item : staff.Items) {
    times.push_back(static_cast<int>(std::min<long long>(t, 0x7FFFFFFF)));
    t += item->GetDuration();
  }
  return times;
}

// The staff must have its two boundary items, as the first and last are moved across unexamined.
// The stable sort keeps items of equal time in the order given.
void InsertAtTimes(TMusicStaff& staff, std::vector<TTimedItem> items, bool afterOtherItems) {
  if (items.empty()) return;
  std::stable_sort(items.begin(), items.end(),
                   [](const TTimedItem& a, const TTimedItem& b) { return a.Time < b.Time; });
  TItemList old = std::move(staff.Items);
  TItemList& out = staff.Items;
  out.clear();
  out.reserve(old.size() + items.size());
  out.push_back(std::move(old.front()));
  std::size_t next = 0;  // the next item to insert
  std::size_t at = 1;    // the old item being placed; those after it are still to come
  auto roomLeft = [&] {
    return static_cast<int>(out.size() + (old.size() - at)) <= TMusicStaff::kFullAbove;
  };
  int time = 0;
  for (; at + 1 < old.size(); ++at) {
    std::unique_ptr<TNotatedItem> item = std::move(old[at]);
    int length = item->GetDuration();
    const bool durational = item->IsDurational();
    // Insertions due at or before this item's start.
    while (next < items.size() && roomLeft()) {
      const int t = items[next].Time;
      // With afterOtherItems, an item due exactly now waits past marks at the same time until a
      // durational item comes up.
      const bool due = t < time || (t == time && (!afterOtherItems || durational));
      if (!due) break;
      out.push_back(std::move(items[next++].Item));
    }
    // One due inside the item splits it there; what remains may be split again.
    while (durational && next < items.size() && roomLeft()) {
      const int t = items[next].Time;
      // An insertion more than 1536 ticks into the item does not split it; it goes in later, once
      // its time has been passed.
      if (t <= time || t >= time + length || t - time > 1536) break;
      // A note of 192 ticks at time 0 with insertions at 48 and 96 is cut into 48, 48 and a
      // remaining 96, which the item itself ends.
      AppendContinuations(out, *item, t - time);
      length = time + length - t;
      time = t;
      while (next < items.size() && items[next].Time == t && roomLeft())
        out.push_back(std::move(items[next++].Item));
    }
    if (length != item->GetDuration())
      AppendResized(out, std::move(item), length);
    else
      out.push_back(std::move(item));
    time += length;
  }
  while (next < items.size() && roomLeft()) out.push_back(std::move(items[next++].Item));
  // Insertions timed after the last item went in just before this one; those the staff had no room
  // for are dropped.
  out.push_back(std::move(old.back()));
}

}  // namespace ql
