#include "notation/audit.h"

#include "notation/bar_line.h"
#include "notation/chord.h"
#include "notation/cursors.h"
#include "notation/expressions.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

// Whether the group that starts at the cursor (a First part of kind) closes as a group
// must: its members compatible, in the same voice and triplet state, a beam on one stem
// direction, and a triplet adding up to whole twelfths of a quarter's sixteenth.
bool GroupClosesProperly(const TAuditNtnIdx& at, int kind, int voice) {
  TSimpleNtnIdx walk(at.Staff, at.Index);
  const auto& first = static_cast<const TSongNote&>(*walk.Current);
  const bool firstInTriplet = first.TripletPart != kGroupPartNone;
  int sum = 0;
  for (;;) {
    if (!walk.IsGroupCompatible(voice, kind)) return false;
    const TNotatedItem* item = walk.Current;
    if (item->IsDurational()) {
      const auto& note = static_cast<const TSongNote&>(*item);
      if ((note.HasAttribute(TSongNote::Grace) ? 1 : 0) == voice) {
        if ((note.TripletPart != kGroupPartNone) != firstInTriplet) return false;
        if (kind == kGroupBeam && note.StemDirection != first.StemDirection) return false;
        sum += note.GetDuration();
        const int part = GroupPartOf(note, kind);
        if (part == kGroupPartEnd) return kind != kGroupTriplet || sum % 12 == 0;
        if (walk.Index != at.Index && part != kGroupPartMiddle) return false;
      }
    }
    if (!walk.CanMove(1)) return false;
    walk.Next();
  }
}

void AuditGroups(TAuditNtnIdx& at, TSongNote& note) {
  if (!at.InGroup()) return;
  const int voice = note.HasAttribute(TSongNote::Grace) ? 1 : 0;
  for (int kind : {kGroupBeam, kGroupTriplet}) {
    const int part = GroupPartOf(note, kind);
    if (part == kGroupPartNone) continue;
    const bool open = at.GroupOpen(voice, kind);
    const bool valid =
        part == kGroupPartFirst ? !open && GroupClosesProperly(at, kind, voice) : open;
    if (!valid) note.SetGroupPart(kind, kGroupPartNone);
  }
}

// A bar line counts for bar numbers only when music follows it before the next one.
bool MusicFollows(const TAuditNtnIdx& at) {
  TSimpleNtnIdx walk(at.Staff, at.Index);
  while (walk.CanMove(1)) {
    walk.Next();
    if (walk.Current->IsDurational()) return true;
    if (walk.Current->GetItemType() == kBarLineItem) return false;
  }
  return false;
}

void AuditBarLine(TAuditNtnIdx& at, TBarLineData& bar) {
  TMusicStaff& staff = *at.Staff;
  bar.NotCounted = !MusicFollows(at);
  if (at.LastRest <= at.LastBar || at.LastRest != at.LastDurational) return;
  auto* rest = static_cast<TRestNote*>(staff.GetItem(at.LastRest));
  rest->ClearExplicitLength();
  // A whole rest alone in its bar fills the bar, whatever the time signature.
  // No durational item before the rest (0) counts as alone too: the staff's first bar.
  const bool alone = at.PrevDurational == 0 || at.PrevDurational < at.LastBar;
  const bool plainWhole = rest->DurationCode == kDurationWhole && !rest->IsDotted() &&
                          rest->TripletPart == kGroupPartNone && !rest->HasPitches();
  if (alone && plainWhole) {
    const auto [beats, beatValue] = at.TimeSignatureInForce();
    rest->SetExplicitLength(beats, beatValue);
  }
}

void AuditTempo(TAuditNtnIdx& at, const TTempoData& tempo) {
  TMusicStaff& staff = *at.Staff;
  if (at.LastTempoSweep <= at.LastTempo) return;
  const TNotatedItem* before = staff.GetItem(at.LastTempo);
  if (!before || before->GetItemType() != kTempoItem) return;
  const int from = static_cast<const TTempoData*>(before)->Tempo;
  const int ticks = staff.DurationBetween(at.Index, at.LastTempoSweep, 0);
  if (ticks <= 0 || from == tempo.Tempo) return;
  auto* sweep = static_cast<TTempoVariance*>(staff.GetItem(at.LastTempoSweep));
  sweep->StartTempo = static_cast<uint16_t>(from);
  sweep->EndTempo = static_cast<uint16_t>(tempo.Tempo);
  sweep->SweepTicks = ticks;
}

void AuditDynamic(TAuditNtnIdx& at, TDynamicLevelData& level) {
  TMusicStaff& staff = *at.Staff;
  if (!level.VelocitySet)
    level.Velocity = static_cast<int8_t>(TMusicStaff::DefaultVelocity(level.DynamicLevel));
  if (!level.VolumeSet) level.Volume = TDynamicLevelData::kNoVolume;
  if (at.LastDynamicVariance <= at.LastDynamic) return;
  auto* variance = static_cast<TDynamicVariance*>(staff.GetItem(at.LastDynamicVariance));
  if (variance->DynamicVarianceKind != 0 && variance->DynamicVarianceKind != 1) return;
  int ticks = staff.DurationBetween(at.Index, at.LastDynamicVariance, 0);
  if (ticks == 0) return;
  const TNotatedItem* before = staff.GetItem(at.LastDynamic);
  const int previousVolume = before && before->GetItemType() == kDynamicLevelItem
                                 ? static_cast<const TDynamicLevelData*>(before)->Volume
                                 : -1;
  int startVolume = -1;
  if (previousVolume >= 0 && level.Volume >= 0 && previousVolume != level.Volume)
    startVolume = previousVolume;
  else if (level.Velocity == 0)
    ticks = 0;
  variance->TargetVelocity = level.Velocity;
  variance->StartVolume = static_cast<int8_t>(startVolume);
  variance->EndVolume = level.Volume;
  variance->SweepTicks = ticks;
}

void AuditDurational(TAuditNtnIdx& at, TSongNote& note) {
  TMusicStaff& staff = *at.Staff;
  // A rest followed by more music in its bar is no longer a whole-bar rest.
  if (at.LastDurational > at.LastBar) {
    TNotatedItem* before = staff.GetItem(at.LastDurational);
    if (before && before->HasRest()) static_cast<TRestNote*>(before)->ClearExplicitLength();
  }
  AuditGroups(at, note);
}

// The audit of the item the cursor stands on; the cursor describes everything before it.
void AuditItem(TAuditNtnIdx& at) {
  TNotatedItem& item = *at.Current;
  switch (item.GetItemType()) {
    case kBarLineItem:
      AuditBarLine(at, static_cast<TBarLineData&>(item));
      break;
    case kTempoItem:
      AuditTempo(at, static_cast<const TTempoData&>(item));
      break;
    case kDynamicLevelItem:
      AuditDynamic(at, static_cast<TDynamicLevelData&>(item));
      break;
    case kTempoVarianceItem:
      static_cast<TTempoVariance&>(item).SweepTicks = 0;  // set again by the next tempo
      break;
    case kDynamicVarianceItem:
      static_cast<TDynamicVariance&>(item).SweepTicks = 0;  // set again by the next level
      break;
    default:
      if (item.IsDurational()) AuditDurational(at, static_cast<TSongNote&>(item));
      break;
  }
  item.Audit(at.State, *at.Staff, at.Index);
}

}  // namespace

void AuditStaff(TMusicStaff& staff, int from, int to) {
  if (from < 0) from = 0;
  if (to < 0) to = staff.LastIndex();

  TSimpleNtnIdx start(&staff, from);
  start.Step(-1);
  if (start.Current && start.Current->GetItemType() != kBarLineItem)
    start.SeekType(kBarLineItem, -1);
  TSimpleNtnIdx end(&staff, to);
  if (end.Current && end.Current->GetItemType() != kBarLineItem) end.SeekType(kBarLineItem, 1);

  TAuditNtnIdx at(&staff);
  at.MoveTo(start.Index);
  while (at.CanMove(1) && at.Index <= end.Index) {
    at.Step(1);
    if (at.Current) AuditItem(at);
  }
  if (from == 0 && to >= staff.LastIndex()) staff.AuditPending = false;
}

void AuditScore(TMusicScore& score, bool all) {
  TQLBusyCursor busy;
  for (const auto& staff : score.Staffs)
    if (all || staff->AuditPending) AuditStaff(*staff);
}

}  // namespace ql
