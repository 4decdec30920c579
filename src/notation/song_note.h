#pragma once

#include <cstdint>

#include "midirecords/song_ticks.h"
#include "notation/item.h"

namespace ql {

enum TDurationCode : int {
  kDurationWhole = 0,
  kDurationHalf = 1,
  kDurationQuarter = 2,
  kDurationEighth = 3,
  kDurationSixteenth = 4,
  kDurationThirtysecond = 5,
  kDurationSixtyfourth = 6,
};

enum TStemDirection : int {
  kStemDefault = 0,
  kStemUp = 1,
  kStemDown = 2,
};

// Part of a beam or triplet group an item plays.
enum TGroupPart : int {
  kGroupPartNone = 0,
  kGroupPartFirst = 1,
  kGroupPartMiddle = 2,
  kGroupPartEnd = 3,
};

enum TGroupKind : int {
  kGroupBeam = 0,
  kGroupTriplet = 1,
};

enum TLyricSyllable : int {
  kSyllableDefault = 0,
  kSyllableAlways = 1,
  kSyllableNever = 2,
};

enum TAccidental : int {
  kAccidentalSharp = 0,
  kAccidentalFlat = 1,
  kAccidentalNatural = 2,
  kAccidentalDoubleSharp = 3,
  kAccidentalDoubleFlat = 4,
  kAccidentalNone = 5,
};

// The shape of a note's head. Song files have no place for it: only a converted MIDI file's
// percussion staff gives its cymbals and hi-hats crosses, and its open hi-hat a circled one.
enum THeadShape : uint8_t {
  kHeadNormal = 0,
  kHeadCross = 1,
  kHeadCircledCross = 2,
};

// A tie or slur direction as a user sets it: derived from the context, or forced.
enum TCurveDirection : int {
  kCurveDerived = 0,
  kCurveUp = 1,
  kCurveDown = 2,
};

constexpr int kTicksPerWhole = 4 * kTicksPerQuarter;

// Everything with a duration: notes, rests, chords and rest-chords.
// Defined in notation/song_note.cpp; the drawing slots (MeasureWidth, NoteOffset,
// TrailingSpace) in display/note_drawing.cpp; the audit (Audit, AuditSlur) in
// notation/item_audit.cpp; the performance slots (UpdateCommonPlayState, UpdatePlayState) in
// perform/note_performance.cpp.
class TSongNote : public TNotatedItem {
 public:
  // Bit numbers in Attributes.
  enum TAttribute : int {
    Accent = 0,
    Dotted = 1,
    Staccato = 2,
    TieOut = 3,
    TieIn = 4,  // derived by the audit
    ChordMember = 5,
    RestChordMember = 6,
    SlurOut = 7,
    SlurIn = 8,  // derived by the audit
    Tenuto = 9,
    Attribute10 = 10,
    Attribute11 = 11,
    DoubleDotted = 12,
    Grace = 13,
    TieDirectionSet = 14,
    SlurDirectionSet = 15,
  };
  static constexpr int kAttributeCount = 16;

  explicit TSongNote(int durationCode = kDurationQuarter, uint16_t attributes = 0);

  void CopyAttributes(const TNotatedItem& from) override;
  bool IsDurational() const override { return true; }
  int GetDuration() const override;

  virtual void SetDurationCode(int code);
  // Sets the bit and clears the one it cannot stand with.
  virtual void SetAttribute(int bit);
  virtual void ClearAttribute(int bit);
  virtual void SetGroupPart(int kind, int part);
  virtual void SetBeamPart(int part);
  virtual void SetTripletPart(int part);
  virtual void SetStemDirection(int direction);
  virtual void SetStemDirectionBySign(int sign);
  virtual void ArrangeChord() {}
  virtual bool HasSplitStem() const { return false; }
  virtual bool HasMixedDurations() const { return false; }
  virtual int HeadColumns() const { return 0; }
  virtual int AccidentalColumns() const { return 0; }
  // Pixels from the item's layout entry to its head or rest glyph.
  virtual int NoteOffset(const TStaffDrawInfo& info, const TLayoutEntry& entry) const;
  virtual bool TakesLyricByDefault() const { return false; }

  void UpdatePlayState(TStaffPlayState& state) override;
  void Audit(TStaffPlayState& state, TMusicStaff& staff, int index) override;
  // Drawing slots (display/).
  int TrailingSpace(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;

  bool HasAttribute(int bit) const;
  void SetExtraAccidentalSpacing(int units);
  void SetExtraNoteSpacing(int units);
  void SetLyricSyllable(int syllable);
  // +1 for a stem going up, -1 for one going down.
  int StemSign() const;
  int SlurDirection() const;
  void SetSlurDirection(int direction);
  bool TakesLyric() const;
  bool IsDotted() const { return HasAttribute(Dotted) || HasAttribute(DoubleDotted); }

  uint16_t Attributes = 0;
  uint8_t ExtraAccidentalSpacing = 0;  // 4 bits
  uint8_t ExtraNoteSpacing = 0;        // 4 bits
  uint8_t DurationCode;                // 4 bits
  uint8_t StemDirection = kStemDefault;
  uint8_t BeamPart = kGroupPartNone;
  uint8_t TripletPart = kGroupPartNone;
  uint8_t LyricSyllable = kSyllableDefault;
  bool SlurDown = false;  // meaningful when SlurDirectionSet

 protected:
  // What every durational item does to the play state last: time, grace notes, slurs.
  void UpdateCommonPlayState(TStaffPlayState& state) const;
  // The slur rule of the audit, shared by every durational item.
  void AuditSlur(const TStaffPlayState& state);
};

// Defined in notation/song_note.cpp; the drawing slots (Draw, MeasureWidth, TrailingSpace) in
// display/rest_drawing.cpp.
class TRestNote : public TSongNote {
 public:
  // The length word of a new rest: the default length 768, no explicit length.
  static constexpr uint16_t kDefaultLengthWord = kTicksPerWhole << 1;
  static constexpr int kMaxExplicitLength = 0x7FFF;  // 15 bits

  explicit TRestNote(int durationCode = kDurationQuarter, uint16_t attributes = 0)
      : TSongNote(durationCode, attributes) {}

  int GetItemType() const override { return kRestNoteItem; }
  void CopyAttributes(const TNotatedItem& from) override;
  TRestNote* AsRest() override { return this; }
  bool HasRest() const override { return true; }
  int GetStaffPosition() const override;
  int GetTopPosition() const override { return GetStaffPosition() - 2; }
  int GetBottomPosition() const override { return GetStaffPosition() + 2; }
  int GetDuration() const override;
  // Drawing slots (display/).
  int TrailingSpace(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  bool HasExplicitLength() const { return LengthWord & 1; }
  int ExplicitLength() const { return LengthWord >> 1; }
  // count units of duration code c, each 768 >> c ticks; more than 15 bits hold is cut to
  // the longest length the word can carry.
  void SetExplicitLength(int count, int durationCode);
  void ClearExplicitLength() { LengthWord = static_cast<uint16_t>(LengthWord & ~1u); }
  // Keeps the low 12 bits, read as a signed number.
  void SetRestOffset(int offset);

  // Bit 0: HasExplicitLength; bits 1-15: ExplicitLength in ticks.
  uint16_t LengthWord = kDefaultLengthWord;
  int16_t RestOffset = 0;  // signed 12 bits, staff steps, positive down
};

// Defined in notation/song_note.cpp; the drawing slots (Draw, MeasureWidth, StemEnd,
// TrailingSpace) in display/note_drawing.cpp; the spelling slots of the import
// (SetAccidentalMode, Transpose) in import/note_spelling_slots.cpp; the audit (Audit) in
// notation/item_audit.cpp; the performance slots (Perform, UpdateAccidentalsAndTies,
// UpdatePlayState) in perform/note_performance.cpp.
class TMusicNote : public TSongNote {
 public:
  explicit TMusicNote(int position = 0, int durationCode = kDurationQuarter,
                      uint16_t attributes = 0, int accidental = kAccidentalNone);

  int GetItemType() const override { return kMusicNoteItem; }
  void CopyAttributes(const TNotatedItem& from) override;
  int GetNoteCount() const override { return 1; }
  TMusicNote* GetNote(int i) const override;
  TMusicNote* FindNoteAt(int position) const override;
  bool IsNote() const override { return true; }
  bool HasPitches() const override { return true; }
  int GetStaffPosition() const override { return Position; }
  void SetStaffPosition(int position) override;
  bool HasMixedDurations() const override;
  int HeadColumns() const override { return 1; }
  int AccidentalColumns() const override;
  bool TakesLyricByDefault() const override;

  // The lowest and the highest note; a single note is both.
  virtual TMusicNote* FirstNote() const { return Self(); }
  virtual TMusicNote* LastNote() const { return Self(); }
  virtual int FlagCount() const;
  virtual bool HasOwnStem() const;
  // Pixels from the item's layout entry to its stem.
  virtual int StemEnd(const TStaffDrawInfo& info, const TLayoutEntry& entry) const;
  // Drawing slots (display/).
  int TrailingSpace(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  void UpdatePlayState(TStaffPlayState& state) override;
  void Audit(TStaffPlayState& state, TMusicStaff& staff, int index) override;
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  void SetAccidentalMode(TStaffPlayState& state, bool explicitMode) override;
  void Transpose(TStaffPlayState& state, int semitones) override;

  void SetAccidental(int accidental);
  int TieDirection() const;
  void SetTieDirection(int direction);

  int8_t Position = 0;                   // staff steps, negative upward
  uint8_t Accidental = kAccidentalNone;  // 3 bits
  bool TieDown = false;
  bool HeadShifted = false;         // head on the other side of the stem (chord arrangement)
  uint8_t HeadShape = kHeadNormal;  // THeadShape; a chord's own is unused, its notes' count

 protected:
  // Accidentals in force and ties waiting for a partner, as this note leaves them.
  void UpdateAccidentalsAndTies(TStaffPlayState& state) const;

 private:
  // The note stands for itself in the note queries, which are const.
  TMusicNote* Self() const { return const_cast<TMusicNote*>(this); }
};

}  // namespace ql
