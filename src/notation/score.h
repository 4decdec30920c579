/*
 * Describes a song in memory: its staffs, the selection among them, its texts, page settings and
 * option flags. The score owns the staffs through unique pointers, and the lookups lend out plain
 * pointers that last only as long as the staff does. Staffs are named by index from the top, so an
 * index held across a detach may point at another staff. The options share one byte, which the
 * named accessors read and write through GetFlag and SetFlag.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "notation/bool_array.h"
#include "notation/fonts_data.h"
#include "notation/staff.h"

namespace ql {

// Bits of TMusicScore::ScoreFlags.
enum : uint8_t {
  kScoreOlderRevision = 1 << 1,
  kScoreSaveCompressed = 1 << 2,
  kScoreStoredOption = 1 << 4,  // a flag byte the file carries; nothing here reads it
  kScoreLayoutOptionA = 1 << 5,
  kScoreProportionalSpacing = 1 << 6,
  kScoreLayoutOptionB = 1 << 7,  // layering: a staff may share its row with the next
  // Bits 2, 4 and 6: 4 + 16 + 64 = 84.
  kScoreDefaultFlags = kScoreSaveCompressed | kScoreStoredOption | kScoreProportionalSpacing,
};

// A song in memory. It owns its staffs, top to bottom.
class TMusicScore {
 public:
  TMusicScore();
  TMusicScore(const TMusicScore&) = delete;
  TMusicScore& operator=(const TMusicScore&) = delete;
  ~TMusicScore();

  int StaffCount() const { return static_cast<int>(Staffs.size()); }
  TMusicStaff* GetStaff(int i) const;
  void AddStaff(std::unique_ptr<TMusicStaff> staff);
  // Hands ownership to the caller, or gives null for an index out of range. Dropping the result
  // destroys the staff.
  std::unique_ptr<TMusicStaff> DetachStaff(int i);
  int IndexOfStaff(const TMusicStaff* staff) const;
  int FindStaffByName(const char* name) const;
  int FindLastStaffByName(const char* name) const;
  void EnsureUniqueStaffName(TMusicStaff& staff) const;
  void SelectGroup(const char* name);
  void SetStaffSize(int size) { Fonts.SetStaffSize(size); }

  bool GetFlag(uint8_t bit) const { return ScoreFlags & bit; }
  void SetFlag(uint8_t bit, bool on) {
    // The operators work on int, so the cast cuts the result back to a byte: clearing 4 from 84
    // leaves 80.
    ScoreFlags = static_cast<uint8_t>(on ? ScoreFlags | bit : ScoreFlags & ~bit);
  }
  bool OlderRevision() const { return GetFlag(kScoreOlderRevision); }
  void SetOlderRevision(bool on) { SetFlag(kScoreOlderRevision, on); }
  bool SaveCompressed() const { return GetFlag(kScoreSaveCompressed); }
  void SetSaveCompressed(bool on) { SetFlag(kScoreSaveCompressed, on); }
  bool StoredOption() const { return GetFlag(kScoreStoredOption); }
  void SetStoredOption(bool on) { SetFlag(kScoreStoredOption, on); }
  bool LayoutOptionA() const { return GetFlag(kScoreLayoutOptionA); }
  void SetLayoutOptionA(bool on) { SetFlag(kScoreLayoutOptionA, on); }
  bool ProportionalSpacing() const { return GetFlag(kScoreProportionalSpacing); }
  void SetProportionalSpacing(bool on) { SetFlag(kScoreProportionalSpacing, on); }
  bool LayoutOptionB() const { return GetFlag(kScoreLayoutOptionB); }
  void SetLayoutOptionB(bool on) { SetFlag(kScoreLayoutOptionB, on); }

  static constexpr int kMaxSelectableStaffs = 255;

  TQLBoolArray<kMaxSelectableStaffs> StaffSelection;
  TMusicFontsData Fonts;
  // Changing this list directly, and not through AddStaff or DetachStaff, leaves StaffSelection
  // out of step.
  std::vector<std::unique_ptr<TMusicStaff>> Staffs;
  char Title[64] = {};
  char Author[48] = {};
  char Copyright1[92] = {};
  char Copyright2[92] = {};
  char Comments[1024] = {};
  // The value is also the entry number in kListMeasureNumberStyles.
  int MeasureNumberStyle = 0;  // 0 None, 1 Plain, 2 Circled, 3 Boxed
  int MeasureStart = 1;
  int MeasureNumberInterval = 0;
  float Margins[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  int PageSettingA = 0;
  int ViewStaffSpace = 8;
  int PageSettingC = 0;
  int ShowStaffNames = 0;
  uint8_t ScoreFlags = kScoreDefaultFlags;
};

}  // namespace ql
