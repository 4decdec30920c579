// How notes, rests, chords and rest-chords move a staff's play state on.

#include <algorithm>

#include "notation/chord.h"
#include "notation/pitch.h"
#include "notation/play_state.h"
#include "notation/song_note.h"
#include "perform/midi_buffer.h"

namespace ql {

namespace {

// One step of a velocity sweep over an item of the given length: the velocity moves
// toward its target in proportion to the part of the sweep the item covers.
void SweepVelocity(TStaffPlayState& state, int length) {
  if (state.Velocity == state.SweepTarget) {
    state.SweepRemaining = 0;
    return;
  }
  const int covered = std::min(length, static_cast<int>(state.SweepRemaining));
  const float share = static_cast<float>(covered) / static_cast<float>(state.SweepRemaining);
  const int change =
      static_cast<int>(static_cast<float>(state.SweepTarget - state.Velocity) * share);
  state.Velocity = static_cast<uint8_t>(state.Velocity + change);
  state.SweepRemaining = static_cast<uint16_t>(state.SweepRemaining - covered);
}

constexpr int kGraceTicks = 24;
constexpr int kStyleLegato = 7;
constexpr int kStyleStaccato = 18;
constexpr int kStyleTenuto = 20;

int StaccatoLength(int length) {
  if (length < 96) return 2 * length / 3;
  if (length < 192) return length / 3;
  return length / 4;
}

int NormalLength(int length) {
  if (length < 192) return length - 2;
  if (length < 384) return length - 32;
  return length - 48;
}

}  // namespace

void TMusicNote::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  int velocity = state.Velocity;
  if (HasAttribute(Accent)) velocity = std::min(127, velocity * 7 / 5);
  int start = state.Time;
  int length = GetDuration();
  // Grace notes take their time from the start of the note they lead to.
  const int graces = state.GraceCount;
  if (HasAttribute(Grace)) {
    start += graces * kGraceTicks;
    length = kGraceTicks;
  } else if (graces > 0 && length > graces * kGraceTicks) {
    start += graces * kGraceTicks;
    length -= graces * kGraceTicks;
  }
  const uint8_t status = MidiStatus(kMidiNoteOn, state.Channel);
  const auto noteEnd = [&](int time, int key) {
    buffer.Add(TMidiEvent::Message(time, status, static_cast<uint8_t>(key), 0, state.Port));
  };
  // A tie goes on with the key that sounded. A tie the play order did not continue (a jump
  // came between) ends where the next note at its place starts, and a tied note with
  // nothing sounding before it starts one: every key that goes on goes off again, and
  // never before it went on (a grace note can start after the note it leads to).
  const TStaffPlayState::TTiedKey* held = state.FindTiedKey(Position);
  int key = 0;
  int keyStart = start;
  if (HasAttribute(TieIn) && held) {
    key = held->Key;
    keyStart = held->Start;
  } else {
    if (held) {
      noteEnd(std::max(start, held->Start + 1), held->Key);
      state.ReleaseTiedKey(Position);
    }
    key = MidiKey(state, Position, Accidental);
    buffer.Add(TMidiEvent::Message(start, status, static_cast<uint8_t>(key),
                                   static_cast<uint8_t>(velocity & 0x7F), state.Port));
  }
  // A tied note sounds on into its partner; the last note of the tie ends it.
  if (HasAttribute(TieOut) && state.HoldTiedKey(Position, key, keyStart)) return;
  state.ReleaseTiedKey(Position);

  int sounding;
  if (HasAttribute(SlurOut))
    sounding = HasAttribute(Staccato) ? (length < 192 ? 5 * length / 7 : 5 * length / 8) : length;
  else if (HasAttribute(Staccato))
    sounding = StaccatoLength(length);
  else if (HasAttribute(Tenuto))
    sounding = length;
  else if (state.PerformanceStyle == kStyleLegato || state.PerformanceStyle == kStyleTenuto)
    sounding = length;
  else if (state.PerformanceStyle == kStyleStaccato)
    sounding = StaccatoLength(length);
  else
    sounding = NormalLength(length);
  noteEnd(std::max(start + sounding, keyStart + 1), key);
}

void TChordData::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  for (const auto& note : Notes) note->Perform(state, buffer);
}

void TRestChord::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  if (ChordPart) ChordPart->Perform(state, buffer);
}

void TSongNote::UpdateCommonPlayState(TStaffPlayState& state) const {
  // A chord's notes and a rest-chord's part move nothing: the item around them does.
  if (HasAttribute(ChordMember) || HasAttribute(RestChordMember)) return;
  const int length = GetDuration();
  if (state.SweepRemaining != 0) SweepVelocity(state, length);
  state.Time += length;
  state.GraceCount = HasAttribute(Grace) ? static_cast<uint8_t>((state.GraceCount + 1) & 0x0F) : 0;
  if (HasAttribute(SlurOut)) {
    state.SlurOpen = true;
    state.SlurDown = SlurDown;
  } else if (HasAttribute(SlurIn)) {
    state.SlurOpen = false;
  }
}

void TSongNote::UpdatePlayState(TStaffPlayState& state) {
  UpdateCommonPlayState(state);
}

void TMusicNote::UpdateAccidentalsAndTies(TStaffPlayState& state) const {
  if (Accidental != kAccidentalNone) {
    const uint8_t bit = static_cast<uint8_t>(1u << NoteLetter(state, Position));
    const uint8_t keep = static_cast<uint8_t>(~bit);
    state.BarSharps &= keep;
    state.BarFlats &= keep;
    state.BarDoubleSharps &= keep;
    state.BarDoubleFlats &= keep;
    switch (Accidental) {
      case kAccidentalSharp:
        state.BarSharps |= bit;
        break;
      case kAccidentalFlat:
        state.BarFlats |= bit;
        break;
      case kAccidentalDoubleSharp:
        state.BarDoubleSharps |= bit;
        break;
      case kAccidentalDoubleFlat:
        state.BarDoubleFlats |= bit;
        break;
      default:
        break;  // a natural leaves the name in none of the sets
    }
  }
  if (HasAttribute(TieIn)) {
    // A note tied on both sides that both sets already hold keeps its ties going.
    const bool bothHeld = TStaffPlayState::HoldsTie(state.TiesUp, Position) &&
                          TStaffPlayState::HoldsTie(state.TiesDown, Position);
    if (!(HasAttribute(TieOut) && bothHeld)) {
      TStaffPlayState::SetTie(state.TiesUp, Position, false);
      TStaffPlayState::SetTie(state.TiesDown, Position, false);
    }
  }
  if (HasAttribute(TieOut))
    TStaffPlayState::SetTie(TieDown ? state.TiesDown : state.TiesUp, Position, true);
}

void TMusicNote::UpdatePlayState(TStaffPlayState& state) {
  UpdateAccidentalsAndTies(state);
  UpdateCommonPlayState(state);
}

void TChordData::UpdatePlayState(TStaffPlayState& state) {
  for (const auto& note : Notes) note->UpdatePlayState(state);
  UpdateCommonPlayState(state);
}

void TRestChord::UpdatePlayState(TStaffPlayState& state) {
  if (ChordPart) {
    ChordPart->UpdatePlayState(state);
    SettleChordPartTies();
  }
  UpdateCommonPlayState(state);
}

}  // namespace ql
