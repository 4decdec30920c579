#pragma once

#include <cstdint>

#include "notation/item_types.h"

namespace ql {

class TMusicStaff;
struct TStaffPlayState;

// Visibility values of an item.
enum TVisibility : uint8_t {
  kVisibilityDefault = 0,
  kVisibilityAlways = 1,
  kVisibilityOnTopStaff = 2,
  kVisibilityNever = 3,
};

// Every symbol on a staff. One virtual interface serves the model, the performer and the
// display; each concern defines its slots in its own folder.
class TNotatedItem {
 public:
  TNotatedItem() = default;
  TNotatedItem(const TNotatedItem&) = delete;
  TNotatedItem& operator=(const TNotatedItem&) = delete;
  virtual ~TNotatedItem() = default;

  virtual int GetItemType() const = 0;
  virtual void CopyAttributes(const TNotatedItem& from);
  virtual int DefaultVisibility() const { return kVisibilityAlways; }
  virtual int GetNoteCount() const { return 0; }
  virtual bool IsNote() const { return false; }
  virtual bool IsDurational() const { return false; }
  virtual bool HasPitches() const { return false; }
  virtual bool HasRest() const { return false; }
  virtual bool IsExpression() const { return false; }
  virtual int GetStaffPosition() const { return 0; }
  virtual int GetTopPosition() const { return GetStaffPosition(); }
  virtual int GetBottomPosition() const { return GetStaffPosition(); }
  virtual void SetStaffPosition(int) {}
  virtual void UpdatePlayState(TStaffPlayState&) const {}
  virtual int GetDuration() const { return 0; }
  // Which item of the staff plays after this one; repeats and jumps override it.
  virtual int NextPlayIndex(TStaffPlayState&, const TMusicStaff&, int index) const {
    return index + 1;
  }

  uint8_t Visibility = kVisibilityDefault;  // 2 bits
  uint8_t ItemColor = 0;                    // 2 bits: 0 Default, 1..3 Highlight 1..3
};

}  // namespace ql
