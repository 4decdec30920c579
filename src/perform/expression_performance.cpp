// How expressions shape the performance: the tempo, dynamics, patch, pedal and controller
// events they add at the staff's time, and how they change its play state.

#include <cmath>
#include <cstdlib>

#include "notation/expressions.h"
#include "notation/play_state.h"
#include "perform/midi_buffer.h"

namespace ql {

namespace {

void AddController(TMidiSongEventBuf& buffer, const TStaffPlayState& state, int time, int number,
                   int value) {
  buffer.Add(TMidiEvent::Message(time, MidiStatus(kMidiController, state.Channel),
                                 static_cast<uint8_t>(number & 0x7F),
                                 static_cast<uint8_t>(value & 0x7F), state.Port));
}

// Values from one end of a sweep toward the other, a step at a time, spread over the span;
// the first is one step from the start, and neither the end value nor anything at the
// span's end is sent.
template <typename Send>
void Sweep(int time, int span, int from, int to, int steps, Send send) {
  if (steps <= 0) return;
  const float step = static_cast<float>(span) / static_cast<float>(steps);
  int last = time;
  for (int i = 0; i < steps; ++i) {
    const int t = time + static_cast<int>(step * static_cast<float>(i));
    if (t <= last) continue;
    if (t >= time + span) return;
    send(t, to >= from ? from + i : from - i);
    last = t;
  }
}

}  // namespace

void TTempoData::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  buffer.AddTempo(state.Time, Tempo);
}

void TTempoVariance::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  if (TempoVarianceKind == kTempoBreathMark || TempoVarianceKind == kTempoFermata) {
    if (PauseLength > 0)
      buffer.AddPause(state.Time + (TempoVarianceKind == kTempoFermata ? 1 : 0), PauseLength);
    return;
  }
  if (SweepTicks == 0 || StartTempo == EndTempo) return;
  Sweep(state.Time, SweepTicks, StartTempo, EndTempo, std::abs(EndTempo - StartTempo),
        [&](int t, int tempo) { buffer.AddTempo(t, tempo); });
}

void TDynamicLevelData::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  if (Volume >= 0) AddController(buffer, state, state.Time, 7, Volume);
}

void TDynamicVariance::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  if (SweepTicks == 0 || StartVolume < 0 || StartVolume == EndVolume) return;
  // Unlike the tempo sweep this one counts to the end value too; that value falls at the
  // span's end, where nothing is sent, unless rounding puts it just before.
  const int steps = std::abs(EndVolume - StartVolume);
  const float step = static_cast<float>(SweepTicks) / static_cast<float>(steps);
  int last = state.Time;
  for (int i = 0; i <= steps; ++i) {
    const int t = state.Time + static_cast<int>(step * static_cast<float>(i));
    if (t <= last) continue;
    if (t >= state.Time + SweepTicks) return;
    AddController(buffer, state, t, 7,
                  EndVolume >= StartVolume ? StartVolume + i : StartVolume - i);
    last = t;
  }
}

void TPatchData::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  if (Patch.Program == 0) return;
  if (Patch.BankSelect) {
    AddController(buffer, state, state.Time, 0, Patch.Bank / 128);
    AddController(buffer, state, state.Time, 32, Patch.Bank % 128);
  }
  buffer.Add(TMidiEvent::Message(state.Time, MidiStatus(kMidiProgramChange, state.Channel),
                                 static_cast<uint8_t>((Patch.Program - 1) & 0x7F), 0, state.Port));
}

void TSustainPedal::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  AddController(buffer, state, state.Time, 64, PedalDown ? 127 : 0);
}

void TGenericControl::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  const int unit = UnitTicks();
  auto send = [&](int time, int value) {
    if (ControllerKind == kControlTempo) {
      buffer.AddTempo(time, value);
    } else if (ControllerKind == kControlPitchBend) {
      // Pitch bend is 14 bits; values outside them are held at the nearest end.
      const int bend = value < 0 ? 0 : (value > 16383 ? 16383 : value);
      buffer.Add(TMidiEvent::Message(time, MidiStatus(kMidiPitchBend, state.Channel),
                                     static_cast<uint8_t>(bend % 128),
                                     static_cast<uint8_t>(bend / 128), state.Port));
    } else {
      const int clamped = value < 0 ? 0 : (value > 127 ? 127 : value);
      AddController(buffer, state, time, ControllerNumber(), clamped);
    }
  };
  int time = state.Time;
  if (SweepMode == 0) {
    for (int i = 0; i < kPointCount; ++i) {
      if (!PointEnabled[i]) continue;
      time += PointOffset[i] * unit;
      send(time, PointValue[i]);
    }
    return;
  }
  for (int i = 0; i < kPointCount && PointEnabled[i]; ++i) {
    time += PointOffset[i] * unit;
    send(time, PointValue[i]);
    if (i + 1 >= kPointCount || !PointEnabled[i + 1]) continue;
    const int next = time + PointOffset[i + 1] * unit;
    const int diff = PointValue[i + 1] - PointValue[i];
    if (next <= time || diff == 0 || SweepStep == 0) continue;
    const int steps = std::abs(diff) / std::abs(SweepStep);
    if (steps == 0) continue;
    const float step = static_cast<float>(next - time) / static_cast<float>(steps);
    int last = time;
    for (int k = 0; k < steps; ++k) {
      const int t = time + static_cast<int>(step * static_cast<float>(k));
      if (t <= last) continue;
      if (t >= next) break;
      send(t, PointValue[i] + (diff > 0 ? k : -k) * std::abs(SweepStep));
      last = t;
    }
  }
}

void TPerformanceStyle::UpdatePlayState(TStaffPlayState& state) {
  state.PerformanceStyle = StyleIndex;
}

void TDynamicLevelData::UpdatePlayState(TStaffPlayState& state) {
  state.SweepRemaining = 0;
  if (Velocity > 0) state.Velocity = static_cast<uint8_t>(Velocity);
}

void TDynamicVariance::UpdatePlayState(TStaffPlayState& state) {
  if (SweepTicks <= 0 || TargetVelocity == 0 || TargetVelocity == state.Velocity) return;
  state.SweepTarget = static_cast<uint8_t>(TargetVelocity & 0x7F);
  state.SweepRemaining = static_cast<uint16_t>(SweepTicks > 65534 ? 65534 : SweepTicks);
}

}  // namespace ql
