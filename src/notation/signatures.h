#pragma once

#include <cstdint>
#include <string>

#include "notation/item.h"

namespace ql {

enum TClefType : uint8_t {
  kClefTreble = 0,
  kClefBass = 1,
  kClefAlto = 2,
  kClefTenor = 3,
};

enum TOctaveShift : uint8_t {
  kOctaveShiftNone = 0,
  kOctaveShiftUp = 1,
  kOctaveShiftDown = 2,
};

// Letters of the key bit sets and of pitch spelling: bit n stands for letter n.
enum TLetter : int { kLetterA = 0, kLetterB, kLetterC, kLetterD, kLetterE, kLetterF, kLetterG };

// What a key signature does to a letter; the values are those of a note's accidental.
enum TKeyAccidental : int { kKeySharp = 0, kKeyFlat = 1, kKeyNatural = 2 };

enum TSignatureStyle : uint8_t {
  kSignatureStandard = 0,
  kSignatureCommonTime = 1,
  kSignatureAllaBreve = 2,
};

// Clamps a value of a member with a fixed range: outside lo..hi it falls back to
// the member's first value.
constexpr int InRangeOrZero(int value, int lo, int hi) {
  return value < lo || value > hi ? 0 : value;
}

// Its model is inline here; the drawing slots (Draw, MeasureWidth) in
// display/signature_drawing.cpp; the performance slots (UpdatePlayState) in
// perform/signature_performance.cpp.
class TClefData : public TNotatedItem {
 public:
  explicit TClefData(uint8_t clefType = kClefTreble, uint8_t octaveShift = kOctaveShiftNone)
      : ClefType(clefType), OctaveShift(octaveShift) {}

  int GetItemType() const override { return kClefItem; }
  int GetTopPosition() const override { return -6; }
  int GetBottomPosition() const override { return 6; }
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  void UpdatePlayState(TStaffPlayState& state) override;

  // Any value but the four clefs is a treble clef.
  void SetClefType(int type) { ClefType = static_cast<uint8_t>(InRangeOrZero(type, 0, 3)); }

  uint8_t ClefType;
  uint8_t OctaveShift;  // TOctaveShift, kept as read
};

// Defined in notation/signatures.cpp; the drawing slots (Draw, MeasureWidth) in
// display/signature_drawing.cpp; the audit (Audit) in notation/item_audit.cpp; the performance
// slots (KeyValue, Perform, UpdatePlayState) in perform/signature_performance.cpp.
class TKeyData : public TNotatedItem {
 public:
  static constexpr int kSharpOrder[7] = {kLetterF, kLetterC, kLetterG, kLetterD,
                                         kLetterA, kLetterE, kLetterB};
  static constexpr int kFlatOrder[7] = {kLetterB, kLetterE, kLetterA, kLetterD,
                                        kLetterG, kLetterC, kLetterF};

  TKeyData() = default;
  TKeyData(uint16_t flats, uint16_t sharps) : Flats(flats), Sharps(sharps) {}

  int GetItemType() const override { return kKeyItem; }
  int GetTopPosition() const override { return -6; }
  int GetBottomPosition() const override { return 6; }
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  void UpdatePlayState(TStaffPlayState& state) override;
  void Audit(TStaffPlayState& state, TMusicStaff& staff, int index) override;
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  // Sharps counted in their order as long as each is present, or minus the flats counted
  // likewise when there are more of them: the key as a MIDI file states it.
  static int KeyValue(unsigned sharps, unsigned flats);

  void SetClefInForce(int clef) { ClefInForce = static_cast<uint8_t>(InRangeOrZero(clef, 0, 3)); }

  // TKeyAccidental of a letter; a sharp bit wins over a flat bit.
  int AccidentalOfLetter(int letter) const;
  // The letters that get a natural before this key because the key in force before it
  // had them sharp (or flat) and this one no longer does.
  uint16_t SharpCancellations() const;
  uint16_t FlatCancellations() const;

  uint16_t Flats = 0;   // bit n: letter n is flat
  uint16_t Sharps = 0;  // bit n: letter n is sharp
  // Derived by the audit from the clef and the key in force before this one.
  uint8_t ClefInForce = kClefTreble;
  uint16_t PreviousFlats = 0;
  uint16_t PreviousSharps = 0;

 private:
  // A key mixing sharps and flats, or following one, cancels nothing: its naturals
  // would be ambiguous.
  bool CancelsNothing() const;
};

// Defined in notation/signatures.cpp; the drawing slots (Draw, MeasureWidth) in
// display/signature_drawing.cpp; the performance slots (Perform, UpdatePlayState) in
// perform/signature_performance.cpp.
class TTimeSignatureData : public TNotatedItem {
 public:
  TTimeSignatureData() = default;
  TTimeSignatureData(int beats, int beatValue, uint8_t style = kSignatureStandard) {
    SetSignature(beats, beatValue);
    SignatureStyle = style;
  }

  int GetItemType() const override { return kTimeSignatureItem; }
  int GetTopPosition() const override { return -4; }
  int GetBottomPosition() const override { return 4; }
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  void UpdatePlayState(TStaffPlayState& state) override;
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;

  // Common time and alla breve bring their own numbers (4/4 and 2/2).
  void SetSignatureStyle(int style);
  // Keeps each number in its range: too many beats give 4, a beat value past the
  // sixty-fourth gives a quarter.
  void SetSignature(int beats, int beatValue);
  int BarTicks() const { return Beats * (768 >> BeatValue); }

  uint8_t Beats = 4;      // 1 to 99
  uint8_t BeatValue = 2;  // 4 bits: the denominator is 2 to this power, 0 to 5
  uint8_t SignatureStyle = kSignatureStandard;  // 4 bits, TSignatureStyle
};

// Defined in notation/signatures.cpp; the drawing slots (Draw, MeasureWidth) in
// display/bar_line_drawing.cpp; the performance slots (NextPlayIndex, UpdatePlayState) in
// perform/play_flow.cpp.
class TSpecialEnding : public TNotatedItem {
 public:
  static constexpr uint8_t kDefaultEnding = 0x80;

  explicit TSpecialEnding(uint8_t endings = 0) : Endings(endings) {}

  int GetItemType() const override { return kSpecialEndingItem; }
  int DefaultVisibility() const override { return kVisibilityOnTopStaff; }
  int GetStaffPosition() const override { return -10; }
  int GetTopPosition() const override { return 0; }
  int GetBottomPosition() const override { return 0; }
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  void UpdatePlayState(TStaffPlayState& state) override;
  int NextPlayIndex(TStaffPlayState& state, const TMusicStaff& staff, int index) override;
  bool IncludesFirstEnding() const { return Endings & 1; }

  // " 1.3." for the endings of passes 1 and 3; the default ending reads "D.".
  std::string Label() const;

  uint8_t Endings;  // bit n (0 to 6): the ending of pass n + 1; bit 7: the default ending
};

}  // namespace ql
