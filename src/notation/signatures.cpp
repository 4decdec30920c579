/*
 * Works out key accidentals and cancellations, time signature numbers and the label of a special
 * ending. The cancellations compare a key with the one before it, so they depend on the
 * previous-key sets being filled in first. SetSignature replaces a number out of range and does
 * not refuse it.
 */
#include "notation/signatures.h"

namespace ql {

int TKeyData::AccidentalOfLetter(int letter) const {
  if (letter < 0 || letter > 15) return kKeyNatural;
  if (Sharps & (1u << letter)) return kKeySharp;
  if (Flats & (1u << letter)) return kKeyFlat;
  return kKeyNatural;
}

bool TKeyData::CancelsNothing() const {
  return (Flats && Sharps) || (PreviousFlats && PreviousSharps);
}

uint16_t TKeyData::SharpCancellations() const {
  if (CancelsNothing()) return 0;
  // Going from F, C and G sharp to F sharp alone leaves the bits of C and G.
  return static_cast<uint16_t>(PreviousSharps & ~Sharps);
}

uint16_t TKeyData::FlatCancellations() const {
  if (CancelsNothing()) return 0;
  return static_cast<uint16_t>(PreviousFlats & ~Flats);
}

void TTimeSignatureData::SetSignatureStyle(int style) {
  SignatureStyle = static_cast<uint8_t>(style & 0x0F);
  // The second number is a power of two: 4 and 2 mean 4/4.
  if (SignatureStyle == kSignatureCommonTime) SetSignature(4, 2);
  if (SignatureStyle == kSignatureAllaBreve) SetSignature(2, 1);
}

void TTimeSignatureData::SetSignature(int beats, int beatValue) {
  Beats = static_cast<uint8_t>(beats < 0 || beats > 99 ? 4 : beats);
  BeatValue = static_cast<uint8_t>(beatValue < 0 || beatValue > 5 ? 2 : beatValue);
}

std::string TSpecialEnding::Label() const {
  std::string label = " ";
  for (int pass = 1; pass <= 7; ++pass)
    if (Endings & (1u << (pass - 1))) label += std::to_string(pass) + ".";
  if (Endings & kDefaultEnding) label += "D.";
  return label;
}

}  // namespace ql
