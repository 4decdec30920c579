#pragma once

#include <memory>
#include <vector>

#include "import/import_instructions.h"

namespace ql {

class TMusicStaff;
class TNotatedItem;
class TChordData;
class TSMFData;
class TImportProgress;
struct TMidiEvent;

// Writes one track's events onto a staff as raw notation: notes, chords and rests of
// greedy lengths on a time grid, and the signatures and marks the events ask for.
class TStaffConverter {
 public:
  // A staff holds no more converted items than this, so that formatting has room left.
  static constexpr int kConvertedItemLimit = 10500;
  // Notes sounding at once that a chord takes; later ones are dropped.
  static constexpr int kMaxHeldNotes = 30;

  // keySpelling is the key met last, carried from one staff to the next.
  TStaffConverter(TMusicStaff& staff, const TSMFImportInstructions& instruction, int& keySpelling);

  // A note staff: the track's notes, pedal and programs on the instruction's channels and
  // keys, and its key signatures.
  void ConvertNotes(const TSMFData& data, TImportProgress& progress);
  // The conductor: tempo, time and key signatures of track 0.
  void ConvertConductor(const TSMFData& data, TImportProgress& progress);

  bool CanTakeMore() const;
  int WrittenTime() const { return Written; }

 private:
  struct THeldNote {
    int Key;
    bool Flats;
    bool Written = false;  // held on from a piece already written
  };

  int GridTime(int eventTime) const;
  int SixtyFourthTime(int eventTime) const;
  // carried, when given, receives the held notes as the writing spelled them, before
  // they are let go.
  void FillTo(int time, std::vector<THeldNote>* carried = nullptr);
  // FillTo, with every held note but the ending one (none for -1) held on, tied.
  void FillHoldingOn(int time, int endingKey);
  // A note held on that ends where the writing stands: its last piece stops tying on.
  void EndHeldOn(int key);
  std::unique_ptr<TNotatedItem> ItemFromHeldNotes(int code, bool dotted);
  // Gives an earlier held note spelled at position its other spelling when that is free.
  bool MoveEarlierNote(const TChordData& chord, int position, std::size_t before,
                       std::vector<bool>& moved);
  void KeySignature(int time, int sharps);
  // False when the key is not taken: held already, or too many held.
  bool NoteOn(int time, int key);
  void NoteOff(int time, int key);
  void Pedal(int time, bool down);
  void Program(int time, int program);
  bool InKeyRange(int key) const;

  TMusicStaff& Staff;
  const TSMFImportInstructions& Instruction;
  int& KeySpelling;
  int Quantum;
  int Written = 0;
  std::vector<THeldNote> Held;
  bool PedalHeld = false;
};

}  // namespace ql
