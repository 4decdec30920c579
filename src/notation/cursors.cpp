/*
 * Walks a staff item by item, with derived cursors that keep running knowledge of what lies before
 * the current item. Position changes end in Place, which sets index and item pointer together. The
 * searches move through virtual steps, so a search run on a derived cursor keeps its counts,
 * last-seen indexes or play state up to date as it goes. Going forward, an item is recorded just
 * before the cursor leaves it, so the knowledge never includes the item the cursor stands on.
 */
#include "notation/cursors.h"

#include <algorithm>

#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/signatures.h"
#include "notation/song_note.h"

namespace ql {

namespace {

// The durational test is what permits the cast, so callers may pass any item, or null, and just
// test the result.
const TSongNote* AsSongNote(const TNotatedItem* item) {
  return item && item->IsDurational() ? static_cast<const TSongNote*>(item) : nullptr;
}

int VoiceOf(const TSongNote& note) {
  return note.HasAttribute(TSongNote::Grace) ? 1 : 0;
}

// Callers compare the result with a style without testing the item type first, which relies on no
// style having the value -1.
int BarStyleOf(const TNotatedItem* item) {
  return item && item->GetItemType() == kBarLineItem
             ? static_cast<const TBarLineData*>(item)->BarStyle
             : -1;
}

bool EndingLacksFirst(const TNotatedItem* item) {
  return item && item->GetItemType() == kSpecialEndingItem &&
         !static_cast<const TSpecialEnding*>(item)->IncludesFirstEnding();
}

int FlowTypeOf(const TNotatedItem* item) {
  return item && item->GetItemType() == kFlowDirectionItem
             ? static_cast<const TFlowDirection*>(item)->FlowType
             : -1;
}

// Relies on the order of the enumeration: the kinds from kTempoAccelerando upward count as sweeps.
bool IsTempoSweep(const TNotatedItem& item) {
  return item.GetItemType() == kTempoVarianceItem &&
         static_cast<const TTempoVariance&>(item).TempoVarianceKind >= kTempoAccelerando;
}

}  // namespace

int GroupPartOf(const TNotatedItem& item, int kind) {
  const TSongNote* note = AsSongNote(&item);
  if (!note) return kGroupPartNone;
  return kind == kGroupBeam ? note->BeamPart : note->TripletPart;
}

// --- TSimpleNtnIdx

TSimpleNtnIdx::TSimpleNtnIdx(TMusicStaff* staff, int index) : Staff(staff) {
  Place(index);
}

void TSimpleNtnIdx::Place(int i) {
  Index = i;
  Current = Staff ? Staff->GetItem(i) : nullptr;
}

void TSimpleNtnIdx::Restart() {
  Place(0);
}

// The inner max keeps the upper bound from falling below 0, so without a staff the cursor lands on
// index 0.
void TSimpleNtnIdx::MoveTo(int i) {
  const int last = Staff ? Staff->LastIndex() : 0;
  Place(std::clamp(i, 0, std::max(last, 0)));
}

// There is no bounds check here or in Previous; the searches ask CanMove before each step.
void TSimpleNtnIdx::Next() {
  Place(Index + 1);
}

void TSimpleNtnIdx::Previous() {
  Place(Index - 1);
}

bool TSimpleNtnIdx::CanMove(int dir) const {
  if (!Staff) return false;
  return dir <= 0 ? Index > 0 : Index < Staff->LastIndex();
}

bool TSimpleNtnIdx::SeekType(int type, int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (Current && Current->GetItemType() == type) return true;
  }
  return false;
}

bool TSimpleNtnIdx::SeekDurational(int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (Current && Current->IsDurational()) return true;
  }
  return false;
}

bool TSimpleNtnIdx::SeekVoice(int voice, int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (const TSongNote* note = AsSongNote(Current); note && VoiceOf(*note) == voice) return true;
  }
  return false;
}

bool TSimpleNtnIdx::SeekPitched(int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (Current && Current->HasPitches()) return true;
  }
  return false;
}

bool TSimpleNtnIdx::SeekNoteAt(int position, int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (Current && Current->IsDurational() && Current->FindNoteAt(position)) return true;
  }
  return false;
}

bool TSimpleNtnIdx::SeekInPassage(int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (!Current) return false;
    if (Current->IsDurational()) return true;
    const int type = Current->GetItemType();
    if (type == kSpecialEndingItem || type == kFlowDirectionItem) return false;
    if (dir < 0 && type == kBarLineItem && BarStyleOf(Current) != kBarSingle) return false;
  }
  return false;
}

// A durational item without a note at the position does not end the search, nor does a single bar
// line or a key change. The note test comes before the barriers.
bool TSimpleNtnIdx::SeekTiePartner(int position, int dir) {
  while (CanMove(dir)) {
    Move(dir);
    if (!Current) return false;
    if (Current->IsDurational() && Current->FindNoteAt(position)) return true;
    const int type = Current->GetItemType();
    const int style = BarStyleOf(Current);
    if (type == kClefItem || style == kBarLocalRepeatClose || style == kBarMasterRepeatClose ||
        EndingLacksFirst(Current))
      return false;
    const int flow = FlowTypeOf(Current);
    // The search fails at these directions but still shifts the cursor: to the item before a coda,
    // or to the item after an al-coda direction. Step clamps, so the cursor stays on the staff.
    if (flow == kFlowCoda) {
      Step(-1);
      return false;
    }
    if (flow == kFlowDaCapoAlCoda || flow == kFlowDalSegnoAlCoda) {
      Step(1);
      return false;
    }
  }
  return false;
}

// The current item is tested before any move, so a note already at the slur's edge is its own
// answer. With A slurred out, B in and out, and C in, a search from B goes back to A, which has no
// SlurIn, or on to C, which has no SlurOut. Going back, clefs, keys, bar lines, time signatures
// and endings stop it; going forward, only an ending without the first one does.
bool TSimpleNtnIdx::SeekSlurEnd(int dir) {
  for (;;) {
    if (!Current) return false;
    if (const TSongNote* note = AsSongNote(Current)) {
      if (dir < 0 && !note->HasAttribute(TSongNote::SlurIn)) return true;
      if (dir > 0 && !note->HasAttribute(TSongNote::SlurOut)) return true;
    } else if (dir < 0) {
      const int type = Current->GetItemType();
      if (type == kClefItem || type == kKeyItem || type == kBarLineItem ||
          type == kTimeSignatureItem || type == kSpecialEndingItem)
        return false;
    } else if (EndingLacksFirst(Current)) {
      return false;
    }
    if (!CanMove(dir)) return false;
    Move(dir);
  }
}

bool TSimpleNtnIdx::IsGroupCompatible(int voice, int kind) const {
  if (!Current) return false;
  const TSongNote* note = AsSongNote(Current);
  if (!note) {
    switch (Current->GetItemType()) {
      case kClefItem:
      case kKeyItem:
      case kBarLineItem:
      case kSpecialEndingItem:
      case kTimeSignatureItem:
      case kFlowDirectionItem:
        return false;
      default:
        return true;
    }
  }
  // A grace note may stand inside a group of ordinary notes, but an ordinary note breaks a group
  // of grace notes.
  if (VoiceOf(*note) != voice) return voice != 1;
  if (kind == kGroupTriplet) return true;
  // Triplets have already been accepted, rests included. A beam needs a flagged note, and the rest
  // test must come first because the cast below assumes a TMusicNote.
  if (note->HasRest()) return false;
  return static_cast<const TMusicNote*>(note)->FlagCount() > 0;
}

bool TSimpleNtnIdx::InGroup() const {
  const TSongNote* note = AsSongNote(Current);
  return note && (note->BeamPart != kGroupPartNone || note->TripletPart != kGroupPartNone);
}

// Stops on the item carrying the boundary mark, on the first incompatible item, or at the end of
// the staff. It does not report which, so the caller has to look at where the cursor stands.
void TSimpleNtnIdx::SeekGroupBoundary(int voice, int kind, int dir) {
  const int boundary = dir > 0 ? kGroupPartEnd : kGroupPartFirst;
  while (CanMove(dir) && IsGroupCompatible(voice, kind) &&
         !(Current && GroupPartOf(*Current, kind) == boundary))
    Move(dir);
}

// --- TRelNtnIdx

void TRelNtnIdx::Count(const TNotatedItem& item, int sign) {
  if (item.GetItemType() == kBarLineItem && !static_cast<const TBarLineData&>(item).NotCounted)
    CountedBars += sign;
  if (const TSongNote* note = AsSongNote(&item); note && note->TakesLyric()) SyllableCount += sign;
  // Going back subtracts what the item yields at that moment, so the totals stay right only if its
  // duration, lyric use and bar counting have not changed since it was counted.
  ElapsedTicks += sign * item.GetDuration();
}

void TRelNtnIdx::Restart() {
  TSimpleNtnIdx::Restart();
  ElapsedTicks = 0;
  CountedBars = 0;
  SyllableCount = 0;
}

void TRelNtnIdx::Next() {
  if (Current) Count(*Current, +1);
  TSimpleNtnIdx::Next();
}

void TRelNtnIdx::Previous() {
  TSimpleNtnIdx::Previous();
  if (Current) Count(*Current, -1);
}

void TRelNtnIdx::MoveTo(int i) {
  // Near the start a fresh count is cheaper and exact.
  if (i <= 4) {
    Restart();
    if (i <= 0) return;
  }
  if (!Staff) return;
  i = std::min(i, Staff->LastIndex());
  while (Index > i) Previous();
  while (Index < i) Next();
}

// With items lasting 0, 480, 480 and 480 ticks, a cursor on index 3 stands at 960. Seeking 480
// steps back to index 2 at 480, then to index 1 at 0, which is too early, so one step forward ends
// on index 2. Overshooting this way finds the first of several items that share a start time.
void TRelNtnIdx::SeekTicks(int t) {
  if (t <= 0) {
    Restart();
    return;
  }
  while (Index > 0 && ElapsedTicks >= t) {
    Previous();
    if (ElapsedTicks < t) {
      Next();
      return;
    }
  }
  while (ElapsedTicks < t && CanMove(1)) Next();
}

// --- TNeighborhoodNtnIdx

int* TNeighborhoodNtnIdx::MemberFor(const TNotatedItem& item) {
  switch (item.GetItemType()) {
    case kBarLineItem:
      return &LastBar;
    case kClefItem:
      return &LastClef;
    case kKeyItem:
      return &LastKey;
    case kTimeSignatureItem:
      return &LastTimeSig;
    case kDynamicLevelItem:
      return &LastDynamic;
    case kDynamicVarianceItem:
      return &LastDynamicVariance;
    case kTempoItem:
      return &LastTempo;
    case kTempoVarianceItem:
      return IsTempoSweep(item) ? &LastTempoSweep : nullptr;
    default:
      return item.HasRest() ? &LastRest : nullptr;
  }
}

// The index of the last item before from that is of the same kind as like (0 when none).
int TNeighborhoodNtnIdx::SearchBack(int from, const TNotatedItem& like) const {
  // The test for a matching kind must mirror MemberFor, or stepping back would restore a different
  // index than stepping forward recorded. The scan leaves out index 0 because 0 means none.
  const int type = like.GetItemType();
  for (int i = from - 1; i >= 1; --i) {
    const TNotatedItem* item = Staff->GetItem(i);
    if (type == kTempoVarianceItem ? IsTempoSweep(*item)
        : like.HasRest()           ? item->HasRest()
                                   : item->GetItemType() == type)
      return i;
  }
  return 0;
}

void TNeighborhoodNtnIdx::Restart() {
  TSimpleNtnIdx::Restart();
  LastBar = LastClef = LastKey = LastTimeSig = LastDynamic = LastDynamicVariance = 0;
  LastTempo = LastTempoSweep = LastRest = LastDurational = PrevDurational = 0;
}

void TNeighborhoodNtnIdx::Next() {
  if (Current) {
    if (int* member = MemberFor(*Current)) *member = Index;
    if (Current->IsDurational()) {
      PrevDurational = LastDurational;
      LastDurational = Index;
    }
  }
  TSimpleNtnIdx::Next();
}

// The item stepped onto no longer lies before the cursor, so its entries fall back to earlier
// ones. With durational items at 2, 5 and 7, stepping back onto 7 moves LastDurational from 7 to
// 5, and the scan from 4 downward sets PrevDurational to 2.
void TNeighborhoodNtnIdx::Previous() {
  TSimpleNtnIdx::Previous();
  if (!Current) return;
  if (Current->IsDurational()) {
    LastDurational = PrevDurational;
    PrevDurational = 0;
    for (int i = LastDurational - 1; i >= 1; --i)
      if (Staff->GetItem(i)->IsDurational()) {
        PrevDurational = i;
        break;
      }
  }
  if (int* member = MemberFor(*Current)) *member = SearchBack(Index, *Current);
}

std::pair<int, int> TNeighborhoodNtnIdx::TimeSignatureInForce() const {
  // LastTimeSig may be 0 for none, so the item's type is checked before the cast.
  const TNotatedItem* item = Staff ? Staff->GetItem(LastTimeSig) : nullptr;
  if (item && item->GetItemType() == kTimeSignatureItem) {
    const auto& time = static_cast<const TTimeSignatureData&>(*item);
    return {time.Beats, time.BeatValue};
  }
  return {4, 2};
}

// --- TAuditNtnIdx

TAuditNtnIdx::TAuditNtnIdx(TMusicStaff* staff) : TNeighborhoodNtnIdx(staff) {
  Restart();
}

void TAuditNtnIdx::Restart() {
  TNeighborhoodNtnIdx::Restart();
  ResetPlayState(State);
  // Must precede the two copies, so that an ending or coda reached without an earlier snapshot
  // restores a state with the same mode.
  State.CursorMode = 1;
  EndingState = State;
  CodaState = State;
  OpenGroups[0] = OpenGroups[1] = 0;
}

// Snapshots are saved or restored before the item updates the state. An ending that includes the
// first saves the state at the branch, and a later one without it starts from there again,
// dropping whatever the first ending changed. A to-coda direction and its coda work the same way.
void TAuditNtnIdx::Next() {
  if (Current) {
    if (const TSongNote* note = AsSongNote(Current)) {
      // A first or middle part leaves the group open after the note. A note that starts a beam
      // inside a running triplet gives 1 | 2 = 3; one ending both gives 0. Only the note's own
      // voice is overwritten.
      auto open = [](int part) { return part == kGroupPartFirst || part == kGroupPartMiddle; };
      OpenGroups[VoiceOf(*note)] =
          static_cast<uint8_t>((open(note->BeamPart) ? 1 : 0) | (open(note->TripletPart) ? 2 : 0));
    } else if (Current->GetItemType() == kSpecialEndingItem) {
      if (static_cast<const TSpecialEnding*>(Current)->IncludesFirstEnding())
        EndingState = State;
      else
        State = EndingState;
    } else if (const int flow = FlowTypeOf(Current); flow == kFlowCoda) {
      State = CodaState;
    } else if (flow == kFlowToCoda) {
      CodaState = State;
    }
    Current->UpdatePlayState(State);
  }
  TNeighborhoodNtnIdx::Next();
}

// Previous comes through here as well, so each single step back costs a replay of everything
// before the target.
void TAuditNtnIdx::MoveTo(int i) {
  if (!Staff) return;
  i = std::clamp(i, 0, Staff->LastIndex());
  // The state can only be built going forward, so going back replays from the start.
  if (i < Index) Restart();
  while (Index < i) Next();
}

std::pair<int, int> TAuditNtnIdx::TimeSignatureInForce() const {
  return {State.TimeSigBeats, State.TimeSigBeatPower};
}

}  // namespace ql
