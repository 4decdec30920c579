#pragma once

#include <memory>
#include <vector>

#include "notation/item.h"
#include "notation/lyrics.h"

namespace ql {

class TBarLineData;

struct TPatchRecord {
  int BankSelect = 0;  // nonzero: a bank select goes before the program change
  int Bank = 0;        // 0 to 16383
  int Program = 0;     // 1 to 128; 0 sends no program change
};

// Style of a staff's closing bar line.
enum TEndingBar : int {
  kEndingSectionClose = 0,
  kEndingMasterRepeatClose = 1,
  kEndingSingle = 2,
  kEndingDouble = 3,
  kEndingOpen = 4,
};

struct TSignatureIndexes {
  int Clef = -1;
  int Key = -1;
  int TimeSignature = -1;
};

// How a staff is bracketed with its neighbours; a song file may hold any other value,
// which draws as a standard staff.
enum TStaffStyle : int {
  kStaffStandard = 0,
  kStaffUpperGrand = 1,
  kStaffLowerGrand = 2,
  kStaffOrchestral = 3,
};

// One staff: its settings and its items. Items[0] and Items[last] are always bar lines
// that no file stores, so every real item lies strictly inside the staff.
class TMusicStaff {
 public:
  static constexpr int kMaxItems = 12000;
  static constexpr int kFullAbove = 11899;

  TMusicStaff();
  TMusicStaff(const TMusicStaff&) = delete;
  TMusicStaff& operator=(const TMusicStaff&) = delete;
  ~TMusicStaff();

  int ItemCount() const { return static_cast<int>(Items.size()); }
  int LastIndex() const { return ItemCount() - 1; }
  TNotatedItem* GetItem(int i) const;
  // Inserts at i (clamped into the list) and takes ownership.
  void InsertItem(std::unique_ptr<TNotatedItem> item, int i);
  void AppendItem(std::unique_ptr<TNotatedItem> item) { InsertItem(std::move(item), ItemCount()); }
  bool DeleteItem(int i);
  void SetEndingBar(int style);
  void SetBoundaries(int top, int bottom);
  bool IsFull() const { return ItemCount() > kFullAbove; }
  int FreeCapacity() const { return kMaxItems - ItemCount(); }
  int NextItemOfType(int i, int type, int step) const;
  int NextDurational(int i, int step) const;
  int DurationBetween(int to, int from, int ticks) const;
  int IndexAtTicks(int target, int index, int ticks) const;
  TSignatureIndexes SignaturesBefore(int i) const;
  int CountOfType(int type) const;
  static int DefaultVelocity(int level);

  // Restyles a closing bar line to follow an ending-bar value.
  static void StyleEndingBar(TBarLineData& bar, int endingBar);

  std::unique_ptr<TStaffLyrics> Lyrics;
  std::vector<std::unique_ptr<TNotatedItem>> Items;
  bool AuditPending = false;
  char StaffName[25] = "Staff";
  char GroupName[11] = "Standard";
  int Muted = 0;
  int Channel = 0;
  int Device = 0;
  int Transposition = 0;
  TPatchRecord Patch;
  int Volume = 127;
  int StereoPan = 64;
  TStaffStyle StaffStyle = kStaffStandard;
  int EndingBar = kEndingSectionClose;
  int BoundaryTop = -12;
  int BoundaryBottom = 12;
  int LayerWithNext = 0;
  int StaffColor = 0;
  // A staff of unpitched instruments: a neutral clef and no key signature are drawn, its
  // lines standing for instruments rather than pitches. Song files have no place for it, so
  // only the readable conversion of a MIDI file's drum channel sets it.
  bool Percussion = false;
};

}  // namespace ql
