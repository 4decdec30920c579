// The audit rules of the items themselves: what each one derives from the state of the
// staff before it.

#include "notation/chord.h"
#include "notation/play_state.h"
#include "notation/signatures.h"
#include "notation/song_note.h"

namespace ql {

// SlurIn is rebuilt from the state on each audit. A note under an open slur takes over that slur's
// direction, unless its own was set explicitly.
void TSongNote::AuditSlur(const TStaffPlayState& state) {
  ClearAttribute(SlurIn);
  if (state.SlurOpen) {
    SetAttribute(SlurIn);
    if (!HasAttribute(SlurDirectionSet)) SlurDown = state.SlurDown;
  } else if (HasAttribute(SlurOut) && !HasAttribute(SlurDirectionSet)) {
    // The slur goes on the side away from the stem.
    const int stem = StemSign();
    // A stem sign of +1 points up, so the slur goes down; with a split stem the choice is
    // reversed.
    SlurDown = HasSplitStem() ? stem == -1 : stem == +1;
  }
}

void TSongNote::Audit(TStaffPlayState& state, TMusicStaff&, int) {
  AuditSlur(state);
}

void TMusicNote::Audit(TStaffPlayState& state, TMusicStaff&, int) {
  // A chord audits the slur once for all its notes, so members skip it.
  if (!HasAttribute(ChordMember)) AuditSlur(state);
  ClearAttribute(TieIn);
  bool up = TStaffPlayState::HoldsTie(state.TiesUp, Position);
  const bool down = TStaffPlayState::HoldsTie(state.TiesDown, Position);
  bool known = false;
  bool tieDown = false;
  if (up || down) {
    SetAttribute(TieIn);
    // With ties held in both directions at this position, the stem picks one: stem up takes the
    // upper tie.
    if (up && down) up = StemSign() == +1;
    known = true;
    tieDown = !up;
  } else if (HasAttribute(TieOut) && !HasAttribute(ChordMember)) {
    known = true;
    tieDown = StemSign() == +1;
  }
  // A chord member with no incoming tie leaves known false and keeps its TieDown here.
  if (known && !HasAttribute(TieDirectionSet)) TieDown = tieDown;
}

void TChordData::Audit(TStaffPlayState& state, TMusicStaff& staff, int index) {
  AuditSlur(state);
  for (const auto& note : Notes) note->Audit(state, staff, index);
  ArrangeChord();
}

void TRestChord::Audit(TStaffPlayState& state, TMusicStaff& staff, int index) {
  AuditSlur(state);
  // A rest without a chord part has no ties to settle.
  if (!ChordPart) return;
  ChordPart->Audit(state, staff, index);
  SettleChordPartTies();
}

void TKeyData::Audit(TStaffPlayState& state, TMusicStaff&, int) {
  // The clef and the previous key come from the state, which must still hold the earlier signature
  // when this runs.
  SetClefInForce(state.Clef);
  PreviousSharps = state.KeySharps;
  PreviousFlats = state.KeyFlats;
}

}  // namespace ql
