#pragma once

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "notation/item.h"
#include "notation/song_note.h"

namespace ql {

class TMusicStaff;

using TItemList = std::vector<std::unique_ptr<TNotatedItem>>;

// An internal precondition of the staff utilities that no input reaches: only notes,
// rests and chords can be continued.
class TPreconditionFailure : public std::logic_error {
 public:
  TPreconditionFailure() : std::logic_error("Bad Notation") {}
  static constexpr const char* kCaption = "Precondition";
};

// The most items a formatted staff may hold: it stays out of the full range of the staff.
constexpr int kFormattedStaffLimit = 11899;

// A new piece that continues the item for one more length: for a note, a note at the same
// position and accidental with the same stem direction, tied onward; for a rest, a rest;
// for a chord, a chord of such notes. Anything else throws TPreconditionFailure.
std::unique_ptr<TNotatedItem> ContinuationOf(const TNotatedItem& item);

// Appends continuation pieces of like that fill ticks, longest first.
void AppendContinuations(TItemList& out, const TNotatedItem& like, int ticks);

// Appends the item with the length ticks: continuation pieces, longest first, while one
// length does not suffice, and the item itself last with what remains, keeping its own
// tie. An item for which nothing remains is kept at the shortest length.
void AppendResized(TItemList& out, std::unique_ptr<TNotatedItem> item, int ticks);

// Appends rests, longest first, that fill ticks; not past the limit of items.
void AppendRests(TItemList& out, int ticks, std::size_t limit = kFormattedStaffLimit);

// Ends a list being built after the item at index last (a bar line), when the staff has no
// room for more: the tie of the last note before it, which led into what is dropped, goes.
void EndItemsAt(TItemList& out, std::size_t last);

bool HasTieOut(const TNotatedItem& item);
// Sets or clears the tie onward of a note, or of every note of a chord.
void SetTieOut(TNotatedItem& item, bool on);

// The sum of the items' lengths.
int TotalDuration(const TMusicStaff& staff);

// Wherever two items of one kind of signature or mark stand next to each other, the first
// goes: key signatures, bar lines, endings, patches, time signatures, tempos, dynamics.
void RemoveRedundantSignatures(TMusicStaff& staff);
// Deletes every time signature that equals the one already in force: it would only repeat
// itself on the page. Run once the bar lines stand, since a repeated signature may still
// restart the bar count where it stood.
void RemoveRepeatedTimeSignatures(TMusicStaff& staff);

// An item to insert at a time.
struct TTimedItem {
  int Time;
  std::unique_ptr<TNotatedItem> Item;
};

// Inserts items, sorted by time, each where the staff's time reaches its time, splitting a
// durational item that sounds across that time. With afterOtherItems an item goes right
// before the next durational item at or after its time; without, before anything else at
// that time. Stops when the staff is full.
void InsertAtTimes(TMusicStaff& staff, std::vector<TTimedItem> items, bool afterOtherItems);

// Each item of the staff with the time it starts at, in order (boundaries included).
std::vector<int> StartTimes(const TMusicStaff& staff);

}  // namespace ql
