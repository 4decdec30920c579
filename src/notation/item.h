#pragma once

#include <cstdint>

#include "notation/item_types.h"

namespace ql {

class TMusicStaff;
class TMusicNote;
class TRestNote;
class TMidiSongEventBuf;
struct TStaffPlayState;
struct TStaffDrawInfo;
struct TLayoutEntry;

// Visibility values of an item.
enum TVisibility : uint8_t {
  kVisibilityDefault = 0,
  kVisibilityAlways = 1,
  kVisibilityOnTopStaff = 2,
  kVisibilityNever = 3,
};

// Colour indexes of the display: the staff colours and the highlights an item may ask for.
enum TColorIndex : int {
  kColorPrinterDefault = 0,
  kColorActiveStaff = 1,
  kColorInactiveStaff = 2,
  kColorHiddenNotation = 3,
  kColorPlayHighlight = 4,
  kColorHighlight1 = 5,
};

// Every symbol on a staff. One virtual interface serves the model, the performer and the
// display; each concern defines its slots in its own folder (perform/ the performance
// slots, display/ the drawing slots). Slot order is the order of declaration.
// Defined in notation/item.cpp.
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
  virtual TMusicNote* GetNote(int) const { return nullptr; }
  virtual TRestNote* AsRest() { return nullptr; }
  virtual TMusicNote* FindNoteAt(int) const { return nullptr; }
  virtual bool IsNote() const { return false; }
  virtual bool IsDurational() const { return false; }
  virtual bool HasPitches() const { return false; }
  virtual bool HasRest() const { return false; }
  virtual bool IsExpression() const { return false; }
  virtual int GetStaffPosition() const { return 0; }
  virtual int GetTopPosition() const { return GetStaffPosition(); }
  virtual int GetBottomPosition() const { return GetStaffPosition(); }
  virtual void SetStaffPosition(int) {}
  virtual int TrailingSpace(const TStaffDrawInfo&, const TLayoutEntry&) const { return 0; }
  virtual int MeasureWidth(const TStaffDrawInfo&, const TLayoutEntry&) const { return 0; }
  virtual void Draw(TStaffDrawInfo&, const TLayoutEntry&, int /*x*/) const {}
  virtual void Audit(TStaffPlayState&, TMusicStaff&, int /*index*/) {}
  virtual void UpdatePlayState(TStaffPlayState&) {}
  virtual int GetDuration() const { return 0; }
  virtual void Perform(TStaffPlayState&, TMidiSongEventBuf&) {}
  // Which item of the staff plays after this one; repeats and jumps override it.
  virtual int NextPlayIndex(TStaffPlayState&, const TMusicStaff&, int index) { return index + 1; }
  virtual void SetAccidentalMode(TStaffPlayState&, bool /*explicitMode*/) {}
  virtual void Transpose(TStaffPlayState&, int /*semitones*/) {}

  // Visible where it is drawn: on the top staff of the shown group or on another one.
  bool IsVisible(bool onTopStaff) const;
  // The colour index it is drawn in on a staff of the given colour index.
  int EffectiveColor(int staffColor, bool onTopStaff) const;

  uint8_t Visibility = kVisibilityDefault;  // 2 bits
  uint8_t ItemColor = 0;                    // 2 bits: 0 Default, 1..3 Highlight 1..3
};

}  // namespace ql
