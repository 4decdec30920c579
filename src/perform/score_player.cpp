/*
 * Performs a score's staffs into one event buffer, and separately walks the same staffs to tell
 * which item belongs to a song time. Both walks step alike: the item's NextPlayIndex picks the way
 * on from the old state, then its UpdatePlayState changes that state, so repeats and jumps fall
 * out the same. They share one index per staff, which Generate leaves at the end of what it
 * played. Attach must therefore run again before Seek can follow the song from its start.
 */
#include "perform/score_player.h"

#include <algorithm>

#include "notation/audit.h"
#include "notation/expressions.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

// The staff's own start: its instrument (unless muted), volume and pan at time 0.
void PerformStartPatch(const TMusicStaff& staff, TStaffPlayState& state,
                       TMidiSongEventBuf& buffer) {
  // A program of 0 sends no patch, and a negative volume or pan below sends no controller, which
  // leaves the channel as it is.
  if (!staff.Muted && staff.Patch.Program != 0) {
    TPatchData patch;
    patch.Patch = staff.Patch;
    patch.Perform(state, buffer);
  }
  const uint8_t status = MidiStatus(kMidiController, state.Channel);
  if (staff.Volume >= 0)
    buffer.Add(
        TMidiEvent::Message(0, status, 7, static_cast<uint8_t>(staff.Volume & 0x7F), state.Port));
  if (staff.StereoPan >= 0)
    buffer.Add(TMidiEvent::Message(0, status, 10, static_cast<uint8_t>(staff.StereoPan & 0x7F),
                                   state.Port));
}

// A tie that no later note continues sounds to the staff's end, and ends there.
void EndOpenTies(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  // A note-on with velocity 0 ends a key in MIDI. The end comes at least one tick after the start:
  // a key held from 400 on a staff that ends at 384 goes off at 401.
  const uint8_t status = MidiStatus(kMidiNoteOn, state.Channel);
  for (int i = 0; i < state.TiedKeyCount; ++i) {
    const TStaffPlayState::TTiedKey& held = state.TiedKeys[static_cast<std::size_t>(i)];
    buffer.Add(
        TMidiEvent::Message(std::max(state.Time, held.Start + 1), status, held.Key, 0, state.Port));
  }
  state.TiedKeyCount = 0;
}

void BindState(TStaffMidiPlayerIndex& index) {
  ResetPlayState(index.State);
  index.State.Channel = static_cast<uint8_t>(index.Staff->Channel & 0x0F);
  index.State.Port = static_cast<uint8_t>(index.Staff->Device & kMidiPortMask);
}

}  // namespace

void TScoreMidiPlayer::Attach(TMusicScore* score) {
  AttachedScore = score;
  if (!score) return;
  // The list only grows, so a smaller score leaves spare indexes behind; the loops go by the
  // score's staff count and never reach them.
  while (static_cast<int>(StaffIndexes.size()) < score->StaffCount())
    StaffIndexes.push_back(std::make_unique<TStaffMidiPlayerIndex>());
  // Must come before any walk, because playing reads flags such as TieIn as the last audit left
  // them.
  for (const auto& staff : score->Staffs)
    if (staff->AuditPending) AuditStaff(*staff);
  for (int i = 0; i < score->StaffCount(); ++i) {
    TStaffMidiPlayerIndex& index = *StaffIndexes[static_cast<std::size_t>(i)];
    index.Staff = score->GetStaff(i);
    index.ItemIndex = 0;
    index.LastPosition = {0, 0};
    BindState(index);
  }
}

void TScoreMidiPlayer::BeginStaff(TStaffMidiPlayerIndex& index, TMidiSongEventBuf& buffer) {
  BindState(index);
  // Six bits of transposition: the staff's value keeps its low bits, signed.
  const int low = index.Staff->Transposition & 0x3F;
  // Values from 32 to 63 stand for -32 to -1: a staff value of -3 has the low bits 61, and 61 - 64
  // gives -3 again.
  index.State.Transposition = static_cast<int8_t>(low >= 32 ? low - 64 : low);
  PerformStartPatch(*index.Staff, index.State, buffer);
}

bool TScoreMidiPlayer::PerformUntil(TStaffMidiPlayerIndex& index, int end,
                                    TMidiSongEventBuf& buffer) {
  TMusicStaff& staff = *index.Staff;
  // An item that starts before end is played whole, so Time may pass end and the staff then sits
  // out slices until they catch up.
  while (index.ItemIndex != -1 && index.State.Time < end) {
    TNotatedItem& item = *staff.GetItem(index.ItemIndex);
    // The order matters: the item sounds under the state before it, and its jump reads the passes
    // before its update counts them. A muted staff leaves out pitched items only, yet still steps
    // over them, so its other events keep their times.
    if (!(staff.Muted && item.HasPitches())) item.Perform(index.State, buffer);
    index.ItemIndex = item.NextPlayIndex(index.State, staff, index.ItemIndex);
    item.UpdatePlayState(index.State);
    // Any index without an item ends the staff, be it past the last item or a Fine's jump. Ties
    // are closed here once, since -1 keeps the loop from running again.
    if (!staff.GetItem(index.ItemIndex)) {
      index.ItemIndex = -1;
      EndOpenTies(index.State, buffer);
    }
  }
  return index.ItemIndex != -1;
}

void TScoreMidiPlayer::Generate(TMidiSongEventBuf& buffer) {
  if (!AttachedScore) return;
  TQLBusyCursor busy;
  const int staffs = AttachedScore->StaffCount();
  for (int i = 0; i < staffs; ++i) {
    TStaffMidiPlayerIndex& index = *StaffIndexes[static_cast<std::size_t>(i)];
    // Only the item index and state are rewound, so LastPosition keeps its value from Attach or
    // Seek.
    index.ItemIndex = 0;
    BeginStaff(index, buffer);
  }
  // Half-note slices keep the staffs abreast: events arrive nearly in time order, and an
  // overflow cuts every staff at about the same time.
  for (int end = kSliceTicks;; end += kSliceTicks) {
    bool going = false;
    // The |= calls PerformUntil for each staff even when an earlier one is still going; a
    // short-circuiting || would leave the later staffs behind.
    for (int i = 0; i < staffs; ++i)
      going |= PerformUntil(*StaffIndexes[static_cast<std::size_t>(i)], end, buffer);
    if (!going || buffer.Overflowed()) break;
  }
  if (buffer.Overflowed()) buffer.EndCutNotes();
  // A staff that stopped repeating at the limit did not play whole either; only its
  // repeats are missing, so nothing was left sounding.
  for (int i = 0; i < staffs; ++i)
    if (StaffIndexes[static_cast<std::size_t>(i)]->State.RepeatRefused) buffer.MarkOverflowed();
}

bool TScoreMidiPlayer::SeekStaff(TStaffMidiPlayerIndex& index, int ticks) {
  if (index.ItemIndex == -1) return false;
  // Taken before the walk and on each call, so when nothing moves it equals the current position.
  index.LastPosition = index.CurrentPosition();
  TMusicStaff& staff = *index.Staff;
  bool moved = false;
  // An item is left once it has ended: one at 384 lasting 192 is current up to 575 and passed at
  // 576. Items without length are passed at once. The walk only goes forward, so an earlier time
  // moves nothing.
  for (TNotatedItem* item = staff.GetItem(index.ItemIndex);
       item && index.State.Time + item->GetDuration() <= ticks;
       item = staff.GetItem(index.ItemIndex)) {
    index.ItemIndex = item->NextPlayIndex(index.State, staff, index.ItemIndex);
    item->UpdatePlayState(index.State);
    moved = true;
  }
  if (!staff.GetItem(index.ItemIndex)) index.ItemIndex = -1;
  return moved;
}

bool TScoreMidiPlayer::Seek(int ticks) {
  if (!AttachedScore) return false;
  bool moved = false;
  for (int i = 0; i < AttachedScore->StaffCount(); ++i)
    moved |= SeekStaff(*StaffIndexes[static_cast<std::size_t>(i)], ticks);
  return moved;
}

TPlayPosition TScoreMidiPlayer::CurrentPosition(int staff) const {
  // Without an attached score the count is 0, so every staff number gets this answer.
  if (staff < 0 || staff >= StaffCount()) return {-1, 0};
  return StaffIndexes[static_cast<std::size_t>(staff)]->CurrentPosition();
}

TPlayPosition TScoreMidiPlayer::LastPosition(int staff) const {
  if (staff < 0 || staff >= StaffCount()) return {-1, 0};
  return StaffIndexes[static_cast<std::size_t>(staff)]->LastPosition;
}

}  // namespace ql
