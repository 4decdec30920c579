#pragma once

#include <utility>

#include "notation/item.h"
#include "notation/play_state.h"
#include "notation/staff.h"

namespace ql {

class TSongNote;

// A position on a staff that moves item by item. Copies are cursors at the same place; a
// cursor owns nothing.
class TSimpleNtnIdx {
 public:
  explicit TSimpleNtnIdx(TMusicStaff* staff = nullptr, int index = 0);
  TSimpleNtnIdx(const TSimpleNtnIdx&) = default;
  TSimpleNtnIdx& operator=(const TSimpleNtnIdx&) = default;

  virtual void Restart();
  virtual void MoveTo(int i);
  virtual void Next();
  virtual void Previous();

  bool CanMove(int dir) const;
  void Step(int d) { MoveTo(Index + d); }

  // Each search steps in dir while it can and stops on the first item that answers; when
  // none does it stops at the end and says so.
  bool SeekType(int type, int dir);
  bool SeekDurational(int dir);
  bool SeekVoice(int voice, int dir);
  bool SeekPitched(int dir);
  bool SeekNoteAt(int position, int dir);
  // A durational item within the passage; false on reaching an ending or a flow direction,
  // or, going back, a bar line other than a single one.
  bool SeekInPassage(int dir);
  // The note a tie from or to position continues with, within what a tie can span.
  bool SeekTiePartner(int position, int dir);
  // From the current item: back to a slur's first note, or on to its last.
  bool SeekSlurEnd(int dir);

  // Beams (kind 0) and triplets (kind 1) in the voice of ordinary (0) or grace (1) notes.
  bool IsGroupCompatible(int voice, int kind) const;
  bool InGroup() const;
  void SeekGroupBoundary(int voice, int kind, int dir);

  TMusicStaff* Staff;
  int Index = 0;
  TNotatedItem* Current = nullptr;

 protected:
  void Place(int i);
  void Move(int dir) { dir > 0 ? Next() : Previous(); }
};

// A cursor that knows the time, the bar and the lyric syllable it stands at.
class TRelNtnIdx : public TSimpleNtnIdx {
 public:
  using TSimpleNtnIdx::TSimpleNtnIdx;

  void Restart() override;
  void MoveTo(int i) override;
  void Next() override;
  void Previous() override;
  // On the first item starting at or after t, or on the last item.
  void SeekTicks(int t);

  int ElapsedTicks = 0;
  int CountedBars = 0;
  int SyllableCount = 0;

 private:
  // +1 counts the item when the cursor leaves it forward, -1 uncounts it going back.
  void Count(const TNotatedItem& item, int sign);
};

// A cursor that knows where the last item of each kind before it stands (0 when none).
class TNeighborhoodNtnIdx : public TSimpleNtnIdx {
 public:
  using TSimpleNtnIdx::TSimpleNtnIdx;

  void Restart() override;
  void Next() override;
  void Previous() override;
  // Beats and beat value of the time signature in force.
  virtual std::pair<int, int> TimeSignatureInForce() const;

  int LastBar = 0;
  int LastClef = 0;
  int LastKey = 0;
  int LastTimeSig = 0;
  int LastDynamic = 0;
  int LastDynamicVariance = 0;
  int LastTempo = 0;
  int LastTempoSweep = 0;
  int LastRest = 0;
  int LastDurational = 0;
  int PrevDurational = 0;

 private:
  int* MemberFor(const TNotatedItem& item);
  int SearchBack(int from, const TNotatedItem& like) const;
};

// A cursor carrying the full play state of everything before it, as the audit needs.
class TAuditNtnIdx : public TNeighborhoodNtnIdx {
 public:
  explicit TAuditNtnIdx(TMusicStaff* staff = nullptr);

  void Restart() override;
  void MoveTo(int i) override;
  void Next() override;
  void Previous() override { MoveTo(Index - 1); }
  std::pair<int, int> TimeSignatureInForce() const override;

  bool GroupOpen(int voice, int kind) const { return OpenGroups[voice & 1] & (1 << kind); }

  TStaffPlayState State;
  TStaffPlayState EndingState;
  TStaffPlayState CodaState;
  uint8_t OpenGroups[2] = {0, 0};  // per voice: bit 0 a beam is open, bit 1 a triplet
};

// The part of a group kind an item plays (0 for items that are not durational).
int GroupPartOf(const TNotatedItem& item, int kind);

}  // namespace ql
