// Beats: notes merged and split again so that they show where the beats fall, and the
// beams within each beat.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "import/durations.h"
#include "import/format_steps.h"
#include "import/staff_utilities.h"
#include "notation/chord.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

int BeatLength(int beats, int beatValue, bool compoundBeats) {
  if (beats <= 0) return kTicksPerWhole / 4;
  const int bar = beats * (kTicksPerWhole >> std::clamp(beatValue, 0, 5));
  if (compoundBeats && beats >= 6 && beats % 3 == 0) return 3 * bar / beats;
  return bar / beats;
}

namespace {

// Where the beats fall: they start again at every bar line and time signature.
class TBeatClock {
 public:
  explicit TBeatClock(bool compoundBeats) : Compound(compoundBeats) {}

  // Returns whether the item restarts the beats.
  bool Meet(const TNotatedItem& item) {
    const int type = item.GetItemType();
    if (type == kTimeSignatureItem) {
      const auto& signature = static_cast<const TTimeSignatureData&>(item);
      Beat = BeatLength(signature.Beats, signature.BeatValue, Compound);
      const bool compound = Beat != BeatLength(signature.Beats, signature.BeatValue, false);
      BarBeats = compound ? signature.Beats / 3 : 0;
    }
    if (type != kTimeSignatureItem && type != kBarLineItem) return false;
    BeatStart = Time;
    BeatEnd = Time + Beat;
    BeatIndex = 0;
    return true;
  }
  void Advance(int ticks) {
    Time += ticks;
    while (BeatEnd <= Time) {
      BeatStart = BeatEnd;
      BeatEnd += Beat;
      ++BeatIndex;
    }
  }
  bool OnBeat() const { return BeatStart == Time; }
  // Whether the bar beats in dotted values: 6/8, 9/8, 12/8 ...
  bool InCompoundBar() const { return BarBeats > 0; }
  // Ticks from t to the beat boundary after it; 0 on a boundary.
  long long ToNextBoundary(long long t) const {
    if (t < BeatEnd) return t == BeatStart ? 0 : BeatEnd - t;
    const long long past = (t - BeatEnd) % Beat;
    return past == 0 ? 0 : Beat - past;
  }

  long long Time = 0;
  long long BeatStart = 0;
  long long BeatEnd = kTicksPerWhole / 4;
  int Beat = kTicksPerWhole / 4;
  int BeatIndex = 0;  // of the bar, from 0
  int BarBeats = 0;   // dotted beats of a compound bar; 0 in other bars

 private:
  bool Compound;
};

// How much of a run a piece may take from where the clock stands in a compound bar, as
// engravers keep its dotted beats in sight. A note on the beat takes whole beats when it
// holds more than one, so that it ends on a beat; off the beat, the beat's end. A rest on
// the beat takes one beat, or the half bar of a four-beat bar from its start (12/8); off
// the beat, up to the next third of the beat: the beat's divisions show.
long long CompoundRoom(const TBeatClock& clock, long long run, bool rest) {
  if (!clock.OnBeat()) {
    const long long end =
        rest ? clock.BeatStart +
                   ((clock.Time - clock.BeatStart) / (clock.Beat / 3) + 1) * (clock.Beat / 3)
             : clock.BeatEnd;
    return std::min(run, end - clock.Time);
  }
  if (rest) {
    const bool halfBar = clock.BarBeats == 4 && clock.BeatIndex % 2 == 0;
    return std::min<long long>(run, (halfBar ? 2 : 1) * clock.Beat);
  }
  return run > clock.Beat ? run / clock.Beat * clock.Beat : run;
}

bool IsPlainRest(const TNotatedItem& item) {
  return item.GetItemType() == kRestNoteItem;
}

void SetRestLength(TNotatedItem& rest, int ticks) {
  // Explicit lengths count in sixty-fourths here; the rest is resized when it is reached.
  rest.AsRest()->SetExplicitLength(ticks / 12, kDurationSixtyfourth);
}

}  // namespace

bool Continues(const TNotatedItem& item, const TNotatedItem& next) {
  const int type = item.GetItemType();
  if (type != next.GetItemType()) return false;
  if (type == kRestNoteItem) return true;
  if (type != kMusicNoteItem && type != kChordItem) return false;
  if (item.GetNoteCount() != next.GetNoteCount()) return false;
  for (int i = 0; i < item.GetNoteCount(); ++i) {
    const TMusicNote& a = *item.GetNote(i);
    if (!a.HasAttribute(TSongNote::TieOut) || a.Position != next.GetNote(i)->Position) return false;
  }
  return true;
}

void SplitByBeats(TMusicStaff& staff, const TSMFImportInstructions& instruction) {
  const int restMergeTicks = DurationCodeTicks(instruction.RestMergeLimit);
  TItemList old = std::move(staff.Items);
  TItemList& out = staff.Items;
  out.clear();
  out.reserve(old.size() + old.size() / 4 + 8);
  TBeatClock clock(instruction.CompoundBeats);
  std::size_t lastBar = 0;
  const std::size_t end = old.size() - 1;  // the closing bar line

  for (std::size_t i = 0; i < end; ++i) {
    if (!old[i]) continue;  // absorbed into a note before it
    if (out.size() >= static_cast<std::size_t>(kFormattedStaffLimit)) {
      EndItemsAt(out, lastBar);  // full: the staff ends with its last whole bar
      break;
    }
    std::unique_ptr<TNotatedItem> item = std::move(old[i]);
    if (clock.Meet(*item) && item->GetItemType() == kBarLineItem) lastBar = out.size();
    if (!item->IsDurational()) {
      out.push_back(std::move(item));
      continue;
    }
    // The run this item starts stands as one item.
    long long run = item->GetDuration();
    std::size_t next = i + 1;
    for (const TNotatedItem* previous = item.get();
         next < end && old[next] && Continues(*previous, *old[next]); ++next) {
      run += old[next]->GetDuration();
      previous = old[next].get();
    }
    if (next > i + 1) {
      SetTieOut(*item, HasTieOut(*old[next - 1]));
      for (std::size_t j = i + 1; j < next; ++j) old[j].reset();
      i = next - 1;
    }
    // A short rest after a note goes into the note, up to the beat.
    if (item->HasPitches() && next < end && old[next] && IsPlainRest(*old[next])) {
      long long rests = 0;
      std::size_t after = next;
      while (after < end && old[after] && IsPlainRest(*old[after]))
        rests += old[after++]->GetDuration();
      const long long absorbed = std::min(clock.ToNextBoundary(clock.Time + run), rests);
      // What stays of the rests must fit one explicit length until it is resized.
      if (absorbed > 0 && absorbed < restMergeTicks &&
          rests - absorbed <= TRestNote::kMaxExplicitLength) {
        run += absorbed;
        for (std::size_t j = next + 1; j < after; ++j) old[j].reset();
        if (absorbed == rests)
          old[next].reset();
        else
          SetRestLength(*old[next], static_cast<int>(rests - absorbed));
      }
    }
    // Off the beat, each piece ends at the next beat at the latest.
    const bool compound = instruction.ShowCompoundBeats && clock.InCompoundBar();
    const TDurationValue* whole =
        instruction.KeepSyncopations && item->HasPitches() && !compound
            ? LargestDurationUpTo(static_cast<int>(std::min<long long>(run, 1 << 20)))
            : nullptr;
    const bool syncopation = whole && whole->Ticks == run && !whole->Dotted;
    while (run > 0) {
      long long room = run;
      if (compound)
        room = CompoundRoom(clock, run, !item->HasPitches());
      else if (!clock.OnBeat() && !syncopation)
        room = std::min(room, clock.BeatEnd - clock.Time);
      const TDurationValue* value =
          LargestDurationUpTo(static_cast<int>(std::min<long long>(room, 1 << 20)));
      if (!value) break;
      if (value->Ticks == run) {
        SetItemDuration(*item, *value);
        out.push_back(std::exchange(item, nullptr));  // placed: no remainder follows
      } else {
        AppendContinuations(out, *item, value->Ticks);
      }
      run -= value->Ticks;
      clock.Advance(value->Ticks);
    }
    if (item) {
      // A remainder no length can write: the item keeps the shortest one.
      SetItemDuration(*item, kImportDurations[std::size(kImportDurations) - 1]);
      out.push_back(std::move(item));
      clock.Advance(kShortestImportTicks);
    }
  }
  out.push_back(std::move(old.back()));
}

namespace {

bool BreaksGroups(int type) {
  return type == kClefItem || type == kKeyItem || type == kBarLineItem ||
         type == kSpecialEndingItem || type == kTimeSignatureItem || type == kFlowDirectionItem;
}

bool IsGrace(const TNotatedItem& item) {
  return static_cast<const TSongNote&>(item).HasAttribute(TSongNote::Grace);
}

bool Beamable(const TNotatedItem& item) {
  if (!item.IsNote()) return false;
  const auto& note = static_cast<const TMusicNote&>(item);
  return note.FlagCount() > 0 && note.BeamPart == kGroupPartNone;
}

// Beams the notes or chords at the indexes, unless their stems or triplets disagree.
void Beam(TMusicStaff& staff, const std::vector<int>& group) {
  if (group.size() < 2) return;
  int stem = kStemDefault;
  const bool triplet =
      static_cast<const TSongNote&>(*staff.GetItem(group.front())).TripletPart != 0;
  int highest = 1000;
  int lowest = -1000;
  for (int index : group) {
    const auto& note = static_cast<const TMusicNote&>(*staff.GetItem(index));
    if (note.StemDirection != kStemDefault) {
      if (stem != kStemDefault && stem != note.StemDirection) return;
      stem = note.StemDirection;
    }
    if ((note.TripletPart != 0) != triplet) return;
    highest = std::min(highest, note.GetTopPosition());
    lowest = std::max(lowest, note.GetBottomPosition());
  }
  if (stem == kStemDefault) {
    // The stems go where they have the most room: away from the note farther out.
    if (std::abs(lowest) != std::abs(highest))
      stem = std::abs(lowest) > std::abs(highest) ? kStemUp : kStemDown;
    else
      stem = lowest > 0 ? kStemUp : kStemDown;
  }
  for (std::size_t k = 0; k < group.size(); ++k) {
    auto& note = static_cast<TMusicNote&>(*staff.GetItem(group[k]));
    note.SetStemDirection(stem);
    note.SetBeamPart(k == 0 ? kGroupPartFirst
                            : (k + 1 == group.size() ? kGroupPartEnd : kGroupPartMiddle));
    note.ArrangeChord();
  }
}

// The last run of beamable ordinary notes of a beat, given the indexes of its items.
void BeamBeat(TMusicStaff& staff, const std::vector<int>& beat) {
  std::vector<int> group;
  for (auto it = beat.rbegin(); it != beat.rend(); ++it) {
    const TNotatedItem& item = *staff.GetItem(*it);
    if (!item.IsDurational()) {
      if (BreaksGroups(item.GetItemType())) break;
      continue;
    }
    if (group.empty() && item.IsNote() && !IsGrace(item) &&
        static_cast<const TMusicNote&>(item).BeamPart != kGroupPartNone)
      continue;  // already beamed: the run is looked for before it
    if (!Beamable(item) || IsGrace(item)) {
      if (group.empty() && item.HasRest()) continue;
      break;
    }
    group.insert(group.begin(), *it);
  }
  Beam(staff, group);
}

// Each triplet of notes with flags under a beam of its own, before the beats are beamed: a
// beat may hold more than the triplet, and a beam does not join it with what is not one.
// Only readable conversions write triplets.
void BeamTriplets(TMusicStaff& staff) {
  std::vector<int> group;
  bool beamable = false;
  for (int i = 0; i < staff.ItemCount(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (!item.IsDurational()) continue;
    const int part = static_cast<const TSongNote&>(item).TripletPart;
    if (part == kGroupPartNone || IsGrace(item)) {
      group.clear();
      continue;
    }
    if (part == kGroupPartFirst) {
      group.clear();
      beamable = true;
    }
    group.push_back(i);
    beamable = beamable && Beamable(item);
    if (part == kGroupPartEnd && beamable) Beam(staff, group);
  }
}

}  // namespace

void BeamByBeats(TMusicStaff& staff, bool compoundBeats) {
  BeamTriplets(staff);
  TBeatClock clock(compoundBeats);
  std::vector<int> beat;
  for (int i = 0; i < staff.ItemCount(); ++i) {
    TNotatedItem& item = *staff.GetItem(i);
    if (clock.Meet(item)) {
      BeamBeat(staff, beat);
      beat.clear();
      continue;
    }
    beat.push_back(i);
    if (!item.IsDurational() || IsGrace(item)) continue;
    const long long beatEnd = clock.BeatEnd;
    clock.Advance(item.GetDuration());
    if (clock.Time >= beatEnd) {
      BeamBeat(staff, beat);
      beat.clear();
    }
  }
  BeamBeat(staff, beat);

  // Grace notes between other notes go under one beam.
  std::vector<int> graces;
  for (int i = 1; i < staff.ItemCount(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (item.IsNote() && IsGrace(item) && Beamable(item)) {
      graces.push_back(i);
      continue;
    }
    if (!item.IsDurational() && !BreaksGroups(item.GetItemType()) && i + 1 < staff.ItemCount())
      continue;
    Beam(staff, graces);
    graces.clear();
  }
}

}  // namespace ql
