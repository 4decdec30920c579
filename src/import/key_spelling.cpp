#include "import/key_spelling.h"

#include <bit>

#include "notation/play_state.h"
#include "notation/signatures.h"
#include "notation/song_note.h"

namespace ql {

namespace {

// Semitones counted from A, as the letters are.
enum : int { kSemitoneB = 2, kSemitoneC = 3, kSemitoneE = 7, kSemitoneF = 8 };

constexpr int kSharpLetter[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
constexpr int kFlatLetter[12] = {0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 0};

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct TKeyParts {
  int Semitone;  // 0 A ... 11 G sharp
  int Octave;    // counted from A, as the staff's letters are
};

// Keys below the first A count down into lower octaves: floor division keeps each key
// in its own octave instead of folding it an octave up.
TKeyParts Parts(int key) {
  const int fromA = key - 9;
  const int octave = FloorDiv(fromA, 12);
  return {fromA - octave * 12, octave - 1};
}

TSpelledKey Place(int letter, int accidental, int octave, int clefBase) {
  return {clefBase - letter - 7 * octave, accidental, letter};
}

}  // namespace

int ClefBase(int clef) {
  static constexpr int kBase[4] = {29, 17, 23, 21};  // treble, bass, alto, tenor
  return kBase[clef & 3];
}

TSpelledKey SpellKey(int key, bool flats, int clefBase) {
  const TKeyParts parts = Parts(key);
  const int n = parts.Semitone;
  if (!flats) {
    const int letter = kSharpLetter[n];
    const bool sharp = letter == kSharpLetter[(n + 11) % 12];
    return Place(letter, sharp ? kAccidentalSharp : kAccidentalNatural, parts.Octave, clefBase);
  }
  const int letter = kFlatLetter[n];
  const bool flat = letter == kFlatLetter[(n + 1) % 12];
  // A flat is written on the A of the next octave up.
  const int octave = n == 11 ? parts.Octave + 1 : parts.Octave;
  return Place(letter, flat ? kAccidentalFlat : kAccidentalNatural, octave, clefBase);
}

TSpelledKey SpellKeyInKey(int key, const TStaffPlayState& state) {
  const int sharps = std::popcount(static_cast<unsigned>(state.KeySharps));
  const int flats = std::popcount(static_cast<unsigned>(state.KeyFlats));
  const int base = ClefBase(state.Clef);
  const TKeyParts parts = Parts(key);
  const int n = parts.Semitone;
  TSpelledKey spelled;
  if (flats > sharps && flats >= 6 && n == kSemitoneB)
    spelled = Place(kLetterC, kAccidentalFlat, parts.Octave, base);
  else if (flats > sharps && flats >= 7 && n == kSemitoneE)
    spelled = Place(kLetterF, kAccidentalFlat, parts.Octave, base);
  else if (sharps >= flats && sharps >= 6 && n == kSemitoneF)
    spelled = Place(kLetterE, kAccidentalSharp, parts.Octave, base);
  else if (sharps >= flats && sharps >= 7 && n == kSemitoneC)
    spelled = Place(kLetterB, kAccidentalSharp, parts.Octave, base);
  else
    spelled = SpellKey(key, flats > sharps, base);
  if (state.OctaveShift == kOctaveShiftUp) spelled.Position += 7;
  if (state.OctaveShift == kOctaveShiftDown) spelled.Position -= 7;
  return spelled;
}

int Alteration(int accidental) {
  switch (accidental) {
    case kAccidentalSharp:
      return 1;
    case kAccidentalFlat:
      return -1;
    case kAccidentalDoubleSharp:
      return 2;
    case kAccidentalDoubleFlat:
      return -2;
    default:
      return 0;
  }
}

}  // namespace ql
