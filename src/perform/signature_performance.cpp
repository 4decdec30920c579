// How signatures shape the performance: the events they add at the staff's time, and how
// they change its play state.

#include "notation/play_state.h"
#include "notation/signatures.h"
#include "perform/midi_buffer.h"

namespace ql {

// Counts names in signature order up to the first gap, so a set with the first, second and fourth
// counts 2. More flats than sharps gives a negative value: three flats and no sharps are -3.
int TKeyData::KeyValue(unsigned sharps, unsigned flats) {
  int sharpCount = 0;
  while (sharpCount < 7 && (sharps & (1u << kSharpOrder[sharpCount]))) ++sharpCount;
  int flatCount = 0;
  while (flatCount < 7 && (flats & (1u << kFlatOrder[flatCount]))) ++flatCount;
  return flatCount > sharpCount ? -flatCount : sharpCount;
}

void TKeyData::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  const int value = KeyValue(Sharps, Flats);
  // Compares with the key before this item, which works because Perform runs ahead of
  // UpdatePlayState. At time 0 the event is always added; later a repeated key adds nothing.
  if (state.Time > 0 && value == KeyValue(state.KeySharps, state.KeyFlats)) return;
  buffer.AddKeySignature(state.Time, value, false);
}

void TTimeSignatureData::Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) {
  if (state.Time > 0 && Beats == state.TimeSigBeats && BeatValue == state.TimeSigBeatPower) return;
  buffer.AddTimeSignature(state.Time, Beats, BeatValue);
}

void TClefData::UpdatePlayState(TStaffPlayState& state) {
  state.Clef = ClefType & 3;
  state.OctaveShift = OctaveShift & 3;
}

void TKeyData::UpdatePlayState(TStaffPlayState& state) {
  // The bar's sets change too, so the new key holds at once and cancels accidentals set earlier in
  // the bar.
  state.KeySharps = state.BarSharps = static_cast<uint8_t>(Sharps & 0x7F);
  state.KeyFlats = state.BarFlats = static_cast<uint8_t>(Flats & 0x7F);
  state.BarDoubleSharps = 0;
  state.BarDoubleFlats = 0;
}

void TTimeSignatureData::UpdatePlayState(TStaffPlayState& state) {
  state.TimeSigBeats = Beats & 0x1F;
  state.TimeSigBeatPower = BeatValue & 0x07;
}

}  // namespace ql
