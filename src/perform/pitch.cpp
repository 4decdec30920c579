#include "perform/pitch.h"

#include "notation/song_note.h"

namespace ql {

namespace {

// Steps counted upward from a point far below every staff, so that they stay positive for
// every position a file can hold.
int StepValue(const TStaffPlayState& state, int position) {
  static constexpr int kClefBase[4] = {29, 17, 23, 21};  // treble, bass, alto, tenor
  return kClefBase[state.Clef & 3] + 56 - position;
}

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int FloorMod(int a, int b) {
  return a - FloorDiv(a, b) * b;
}

}  // namespace

int NoteLetter(const TStaffPlayState& state, int position) {
  return FloorMod(StepValue(state, position), 7);
}

int MidiKey(const TStaffPlayState& state, int position, int accidental) {
  static constexpr int kSemitone[7] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G
  int steps = StepValue(state, position);
  const int letter = FloorMod(steps, 7);
  if (state.OctaveShift == 1) steps += 7;
  if (state.OctaveShift == 2) steps -= 7;
  int key = (FloorDiv(steps, 7) - 8) * 12 + kSemitone[letter] + 21;

  const uint8_t bit = static_cast<uint8_t>(1u << letter);
  switch (accidental) {
    case kAccidentalSharp:
      key += 1;
      break;
    case kAccidentalFlat:
      key -= 1;
      break;
    case kAccidentalDoubleSharp:
      key += 2;
      break;
    case kAccidentalDoubleFlat:
      key -= 2;
      break;
    case kAccidentalNone:
      if (state.BarDoubleSharps & bit)
        key += 2;
      else if (state.BarSharps & bit)
        key += 1;
      else if (state.BarDoubleFlats & bit)
        key -= 2;
      else if (state.BarFlats & bit)
        key -= 1;
      break;
    default:
      break;  // natural, and codes no accidental has
  }
  key += state.Transposition;
  return FloorMod(key, 128);
}

}  // namespace ql
