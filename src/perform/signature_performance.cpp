// How clefs, key and time signatures, dynamics and performance styles change a staff's play
// state. The events they add come with the performance of the song.

#include "notation/expressions.h"
#include "notation/play_state.h"
#include "notation/signatures.h"

namespace ql {

void TClefData::UpdatePlayState(TStaffPlayState& state) {
  state.Clef = ClefType & 3;
  state.OctaveShift = OctaveShift & 3;
}

void TKeyData::UpdatePlayState(TStaffPlayState& state) {
  state.KeySharps = state.BarSharps = static_cast<uint8_t>(Sharps & 0x7F);
  state.KeyFlats = state.BarFlats = static_cast<uint8_t>(Flats & 0x7F);
  state.BarDoubleSharps = 0;
  state.BarDoubleFlats = 0;
}

void TTimeSignatureData::UpdatePlayState(TStaffPlayState& state) {
  state.TimeSigBeats = Beats & 0x1F;
  state.TimeSigBeatPower = BeatValue & 0x07;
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
