#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "notation/song_note.h"

namespace ql {

// Where the accidentals of a chord's notes stand, taken from the lowest note up: an
// accidental closer than a seventh above the one that began its cluster would collide
// with it, so it stands further left; accidentals on one position share a column.
// Defined in notation/chord.cpp.
class TAccidentalColumns {
 public:
  // The columns left of the heads that the accidentals up to this note take.
  int Next(const TMusicNote& note);

 private:
  int ClusterPosition = 10000;
  int Columns = 0;
};

// A note made of notes: its own position, duration, dots and stem follow its members, so
// everything else can treat it as one durational item.
// Defined in notation/chord.cpp; the drawing slots (Draw) in display/chord_drawing.cpp; the
// spelling slots of the import (SetAccidentalMode, Transpose) in
// import/note_spelling_slots.cpp; the audit (Audit) in notation/item_audit.cpp; the performance
// slots (Perform, UpdatePlayState) in perform/note_performance.cpp.
class TChordData : public TMusicNote {
 public:
  // An empty chord: position 0, a quarter, no attributes, no accidental.
  TChordData();
  // A chord of up to two notes, added one after the other; a note the chord refuses stays
  // with the caller, as with AddNote.
  TChordData(std::unique_ptr<TMusicNote>& first, std::unique_ptr<TMusicNote>& second);
  ~TChordData() override;

  int GetItemType() const override { return kChordItem; }
  int GetNoteCount() const override { return static_cast<int>(Notes.size()); }
  TMusicNote* GetNote(int i) const override;
  TMusicNote* FindNoteAt(int position) const override;
  int GetStaffPosition() const override;
  int GetTopPosition() const override;
  int GetBottomPosition() const override;
  void SetBeamPart(int part) override;
  void SetTripletPart(int part) override;
  void ArrangeChord() override;
  bool HasSplitStem() const override;
  int HeadColumns() const override;
  int AccidentalColumns() const override;
  TMusicNote* FirstNote() const override;
  TMusicNote* LastNote() const override;
  void UpdatePlayState(TStaffPlayState& state) override;
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  void Audit(TStaffPlayState& state, TMusicStaff& staff, int index) override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;  // display/
  void SetAccidentalMode(TStaffPlayState& state, bool explicitMode) override;
  void Transpose(TStaffPlayState& state, int semitones) override;

  // Puts the note at its sorted place: by position descending, and at one position a
  // stem-down note before a stem-up one. Nothing else about the chord changes.
  void InsertNote(std::unique_ptr<TMusicNote> note);
  // Adds a note when it fits the chord's voices. On refusal the note stays in the caller's
  // pointer; on acceptance the chord owns it.
  bool AddNote(std::unique_ptr<TMusicNote>& note);
  // Detaches a note of the chord and hands it to the caller; none when it is not a member.
  std::unique_ptr<TMusicNote> RemoveNote(const TMusicNote* note);

  // Low nibble (signed): head columns, 1 or 2. High nibble (signed): accidental columns.
  uint8_t ChordLayout = 0;

 private:
  void ArrangeNote(TMusicNote& note, const TMusicNote& first, const TMusicNote& last, bool split,
                   int stemSign);
  void ArrangeHeadColumns();
  void ArrangeAccidentalColumns();
  bool SplitStem() const;
  // The chord becomes a copy of the note's length, marks and groups.
  void TakeValuesOf(const TMusicNote& note, int stemDirection);

  // Index 0 is the lowest note on the staff.
  std::vector<std::unique_ptr<TMusicNote>> Notes;
};

// A rest with a note or chord sounding at the same time, on the other side of the staff.
// Defined in notation/chord.cpp; the drawing slots (Draw) in display/rest_drawing.cpp; the
// spelling slots of the import (SetAccidentalMode, Transpose) in
// import/note_spelling_slots.cpp; the audit (Audit) in notation/item_audit.cpp; the performance
// slots (Perform, UpdatePlayState) in perform/note_performance.cpp.
class TRestChord : public TRestNote {
 public:
  explicit TRestChord(int durationCode = kDurationQuarter, uint16_t attributes = 0)
      : TRestNote(durationCode, attributes) {}

  int GetItemType() const override { return kRestChordItem; }
  int GetNoteCount() const override;
  TMusicNote* GetNote(int i) const override;
  TMusicNote* FindNoteAt(int position) const override;
  bool HasPitches() const override { return ChordPart != nullptr; }
  void ArrangeChord() override;
  bool HasSplitStem() const override { return ChordPart != nullptr; }
  bool HasMixedDurations() const override;
  int HeadColumns() const override;
  int AccidentalColumns() const override;
  bool TakesLyricByDefault() const override;
  void UpdatePlayState(TStaffPlayState& state) override;
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  void Audit(TStaffPlayState& state, TMusicStaff& staff, int index) override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;  // display/
  void SetAccidentalMode(TStaffPlayState& state, bool explicitMode) override;
  void Transpose(TStaffPlayState& state, int semitones) override;

  // Takes the part and marks it as the sounding part of a rest-chord, which keeps it from
  // moving the staff's time on its own.
  void SetChordPart(std::unique_ptr<TMusicNote> part);
  // The tie-direction step that follows the chord part's play-state update and audit.
  void SettleChordPartTies();

  std::unique_ptr<TMusicNote> ChordPart;  // a note or a chord, or none
};

// Settles the tie directions of a rest-chord's chord part unless they were set by hand: each
// note that starts a tie without ending one curves down when the part's stem points down,
// and up otherwise.
void SettleTieDirections(TMusicNote& chordPart);

}  // namespace ql
