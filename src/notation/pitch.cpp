#include "notation/pitch.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "notation/signatures.h"
#include "notation/song_note.h"

namespace ql {

namespace {

constexpr int kLetterSemitones[7] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G

// Semitones counted from A, as the letters are.
enum : int { kSemitoneB = 2, kSemitoneC = 3, kSemitoneE = 7, kSemitoneF = 8 };

constexpr int kSharpLetter[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
constexpr int kFlatLetter[12] = {0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 0};

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int FloorMod(int a, int b) {
  return a - FloorDiv(a, b) * b;
}

// Steps counted upward from a point far below every staff, so that they stay positive for
// every position a file can hold.
int StepValue(const TStaffPlayState& state, int position) {
  return ClefBase(state.Clef) + 56 - position;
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

bool WholeToneAbove(int letter) {
  return (kLetterSemitones[(letter + 1) % 7] - kLetterSemitones[letter] + 12) % 12 == 2;
}

// How many letters apart the usual spelling of each interval (in semitones, within an
// octave) writes its notes: a third for 3 and 4, a sixth for 8 and 9. The tritone may be
// a fourth or a fifth, and 9 a diminished seventh too: a diminished seventh chord is minor
// thirds stacked (C sharp E G B flat), and only its outer notes are 9 apart.
constexpr int kIntervalLetters[12] = {0, 1, 1, 2, 2, 3, -1, 4, 5, 5, 6, 6};
constexpr int kDiminishedSeventh = 9;

}  // namespace

int NoteLetter(const TStaffPlayState& state, int position) {
  return FloorMod(StepValue(state, position), 7);
}

int MidiKey(const TStaffPlayState& state, int position, int accidental) {
  int steps = StepValue(state, position);
  const int letter = FloorMod(steps, 7);
  if (state.OctaveShift == 1) steps += 7;
  if (state.OctaveShift == 2) steps -= 7;
  int key = (FloorDiv(steps, 7) - 8) * 12 + kLetterSemitones[letter] + 21;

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

int AccidentalOfAlteration(int alteration) {
  static constexpr int kByAlteration[5] = {kAccidentalDoubleFlat, kAccidentalFlat,
                                           kAccidentalNatural, kAccidentalSharp,
                                           kAccidentalDoubleSharp};
  return kByAlteration[alteration + 2];
}

int AccidentalInForce(const TStaffPlayState& state, int letter) {
  const unsigned bit = 1u << letter;
  if (state.BarSharps & bit) return kAccidentalSharp;
  if (state.BarFlats & bit) return kAccidentalFlat;
  if (state.BarDoubleSharps & bit) return kAccidentalDoubleSharp;
  if (state.BarDoubleFlats & bit) return kAccidentalDoubleFlat;
  return kAccidentalNatural;
}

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

bool OtherSpelling(int letter, int accidental, int& position, int& respelled) {
  if (accidental == kAccidentalSharp && WholeToneAbove(letter)) {
    --position;
    respelled = kAccidentalFlat;
    return true;
  }
  if (accidental == kAccidentalFlat && WholeToneAbove((letter + 6) % 7)) {
    ++position;
    respelled = kAccidentalSharp;
    return true;
  }
  return false;
}

bool FromKeySignature(const TStaffPlayState& state, int letter, int accidental) {
  const auto bit = static_cast<uint8_t>(1u << letter);
  return (accidental == kAccidentalSharp && (state.KeySharps & bit)) ||
         (accidental == kAccidentalFlat && (state.KeyFlats & bit));
}

bool UnusualInterval(int key, int letter, int otherKey, int otherLetter) {
  if (otherKey < key) {
    std::swap(key, otherKey);
    std::swap(letter, otherLetter);
  }
  const int semitones = (otherKey - key) % 12;
  const int apart = (otherLetter - letter + 7) % 7;
  const int usual = kIntervalLetters[semitones];
  if (usual < 0) return apart != 3 && apart != 4;
  if (semitones == kDiminishedSeventh) return apart != usual && apart != 6;
  return apart != usual;
}

}  // namespace ql
