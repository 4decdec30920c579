#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notation/fonts_data.h"
#include "notation/item.h"
#include "notation/signatures.h"
#include "notation/staff.h"

namespace ql {

enum TJustification : uint8_t {
  kJustifyLeft = 0,
  kJustifyCenter = 1,
  kJustifyRight = 2,
};

enum TPlacement : uint8_t {
  kPlaceBestFit = 0,
  kPlaceBeforeSignatures = 1,
  kPlaceAfterSignatures = 2,
  kPlaceAtNextNote = 3,
};

// Signs of the music font that labels are made of. The values are the painter's glyph
// indexes, so the drawing code can use them as they are.
enum TMusicSign : uint8_t {
  kNoSign = 0,
  kSignEighthNote = 20,  // the small notes of tempo marks
  kSignQuarterNote = 21,
  kSignHalfNote = 22,
  kSignPedalDown = 24,
  kSignPedalRelease = 25,
  kSignSegno = 26,
  kSignCoda = 27,
  kSignFermata = 29,
  kSignBreathMark = 30,
};

// One piece of a label: a sign of the music font, or a run of text when Sign is kNoSign.
struct TLabelPiece {
  TMusicSign Sign = kNoSign;
  std::string Text;

  bool operator==(const TLabelPiece&) const = default;
};

// A label in reading order, e.g. "D.S.", the segno sign, " al Coda".
using TExpressionLabel = std::vector<TLabelPiece>;

// Base of the expression family: marks with a label at a staff position of their own.
// Defined in notation/expressions.cpp; the drawing slots (Draw, DrawLabel, MeasureLabel,
// MeasureWidth) in display/expression_drawing.cpp.
class TNtnGeneralExpression : public TNotatedItem {
 public:
  bool IsExpression() const override { return true; }
  int GetStaffPosition() const override { return ExpressionPosition; }
  // The position is a signed byte; a wider value keeps its low byte.
  void SetStaffPosition(int position) override {
    ExpressionPosition = static_cast<int8_t>(position);
  }

  // The label's width when it keeps its width, and the label placed by justification and
  // placement.
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override;
  void Draw(TStaffDrawInfo& info, const TLayoutEntry& entry, int x) const override;

  // Width and drawing of the label belong to the display (expression_drawing.cpp): the
  // label's pieces, text in LabelFont, unless a class draws its label its own way.
  virtual int MeasureLabel(const TStaffDrawInfo& info) const;
  virtual void DrawLabel(TStaffDrawInfo& info, int x, int position) const;
  // The staff font the label's text is drawn in.
  virtual int LabelFont() const { return kFontStaffItalic; }

  virtual TExpressionLabel Label() const = 0;
  // The text runs of the label joined, signs left out.
  std::string LabelText() const;

  int8_t ExpressionPosition = 8;
  bool PreserveWidth = true;             // the label takes its width in the layout
  uint8_t Justification = kJustifyLeft;  // 2 bits, TJustification
  uint8_t Placement = kPlaceBestFit;     // 2 bits, TPlacement

 protected:
  TNtnGeneralExpression() = default;
};

enum TFlowType : int {
  kFlowCoda = 0,
  kFlowSegno = 1,
  kFlowFine = 2,
  kFlowToCoda = 3,
  kFlowDaCapo = 4,
  kFlowDaCapoAlCoda = 5,
  kFlowDaCapoAlFine = 6,
  kFlowDalSegno = 7,
  kFlowDalSegnoAlCoda = 8,
  kFlowDalSegnoAlFine = 9,
};

// Defined in notation/expressions.cpp; the drawing slots (DrawLabel, MeasureLabel) in
// display/expression_drawing.cpp; the performance slots (NextPlayIndex, UpdatePlayState) in
// perform/play_flow.cpp.
class TFlowDirection : public TNtnGeneralExpression {
 public:
  explicit TFlowDirection(int flowType = kFlowCoda) { SetFlowType(flowType); }

  int GetItemType() const override { return kFlowDirectionItem; }
  void UpdatePlayState(TStaffPlayState& state) override;
  int NextPlayIndex(TStaffPlayState& state, const TMusicStaff& staff, int index) override;
  bool IsDaCapoOrDalSegno() const {
    return FlowType >= kFlowDaCapo && FlowType <= kFlowDalSegnoAlFine;
  }
  int DefaultVisibility() const override { return kVisibilityOnTopStaff; }
  TExpressionLabel Label() const override;
  int MeasureLabel(const TStaffDrawInfo& info) const override;
  void DrawLabel(TStaffDrawInfo& info, int x, int position) const override;

  void SetFlowType(int type) { FlowType = InRangeOrZero(type, 0, 9); }

  int FlowType = kFlowCoda;  // TFlowType
};

// Defined in notation/expressions.cpp.
class TTextExpression : public TNtnGeneralExpression {
 public:
  static constexpr const char* kPlaceholderText = "<Text Expression>";

  TTextExpression();

  int GetItemType() const override { return kTextExpressionItem; }
  TExpressionLabel Label() const override { return {{kNoSign, Text}}; }
  int LabelFont() const override { return FontIndex; }

  uint8_t FontIndex = 0;  // a font of the score, as name list 34 numbers them
  std::string Text = kPlaceholderText;
};

// Defined in notation/expressions.cpp; the performance slots (Perform) in
// perform/expression_performance.cpp.
class TPatchData : public TNtnGeneralExpression {
 public:
  TPatchData() { ExpressionPosition = -8; }

  int GetItemType() const override { return kPatchItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  int DefaultVisibility() const override { return kVisibilityNever; }
  TExpressionLabel Label() const override;
  int LabelFont() const override { return kFontStaffBold; }

  TPatchRecord Patch;
};

// Defined in notation/expressions.cpp; the performance slots (UpdatePlayState) in
// perform/expression_performance.cpp.
class TPerformanceStyle : public TNtnGeneralExpression {
 public:
  explicit TPerformanceStyle(int styleIndex = 0) { SetStyleIndex(styleIndex); }

  int GetItemType() const override { return kPerformanceStyleItem; }
  void UpdatePlayState(TStaffPlayState& state) override;
  TExpressionLabel Label() const override;

  void SetStyleIndex(int index) { StyleIndex = static_cast<int8_t>(InRangeOrZero(index, 0, 22)); }

  int8_t StyleIndex = 0;  // name list 28
};

enum TTempoBase : uint8_t {
  kTempoBaseEighth = 0,
  kTempoBaseDottedEighth = 1,
  kTempoBaseQuarter = 2,
  kTempoBaseDottedQuarter = 3,
  kTempoBaseHalf = 4,
  kTempoBaseDottedHalf = 5,
};

// Defined in notation/expressions.cpp; the drawing slots (DrawLabel, MeasureLabel) in
// display/expression_drawing.cpp; the performance slots (Perform) in
// perform/expression_performance.cpp.
class TTempoData : public TNtnGeneralExpression {
 public:
  explicit TTempoData(int tempo = 120);

  int GetItemType() const override { return kTempoItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  // The metronome mark: the tempo word and " (" when there is one, the note of the
  // beat, then "=" and the beats per minute (a dotted beat puts its dot before the "=").
  TExpressionLabel Label() const override;
  int MeasureLabel(const TStaffDrawInfo& info) const override;
  void DrawLabel(TStaffDrawInfo& info, int x, int position) const override;

  // Beats per minute of the shown beat. A base outside the six beats counts as a quarter.
  int ShownTempo() const;
  // Stores the quarter-note tempo that shows as value beats of base per minute.
  void SetShownTempo(int value, int base);

  int Tempo;                              // quarter notes per minute
  uint8_t TempoBase = kTempoBaseQuarter;  // TTempoBase, kept as read
  std::string TempoText;                  // may be empty
};

enum TTempoVarianceKind : int {
  kTempoBreathMark = 0,
  kTempoFermata = 1,
  kTempoAccelerando = 2,
  kTempoAllargando = 3,
  kTempoRallentando = 4,
  kTempoRitardando = 5,
  kTempoRitenuto = 6,
  kTempoRubato = 7,
  kTempoStringendo = 8,
};

// Defined in notation/expressions.cpp; the performance slots (Perform) in
// perform/expression_performance.cpp.
class TTempoVariance : public TNtnGeneralExpression {
 public:
  explicit TTempoVariance(int kind = kTempoBreathMark);

  int GetItemType() const override { return kTempoVarianceItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  // A breath mark or fermata is its sign, followed by ":%d" with a pause length.
  TExpressionLabel Label() const override;

  void SetTempoVarianceKind(int kind) {
    TempoVarianceKind = static_cast<int8_t>(InRangeOrZero(kind, 0, 8));
  }
  bool IsPause() const {
    return TempoVarianceKind == kTempoBreathMark || TempoVarianceKind == kTempoFermata;
  }

  int8_t TempoVarianceKind = kTempoBreathMark;
  uint8_t PauseLength = 0;
  // Derived by the audit from the tempo items around the variance.
  uint16_t StartTempo = 0;
  uint16_t EndTempo = 0;
  int SweepTicks = 0;  // 0: no sweep
};

// Defined in notation/expressions.cpp; the performance slots (Perform, UpdatePlayState) in
// perform/expression_performance.cpp.
class TDynamicLevelData : public TNtnGeneralExpression {
 public:
  static constexpr int8_t kNoVolume = -1;

  explicit TDynamicLevelData(int level = 4) { SetDynamicLevel(level); }

  int GetItemType() const override { return kDynamicLevelItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  void UpdatePlayState(TStaffPlayState& state) override;
  // "mf", followed by the values the user gave: "(%d,%d)", "(%d,-)" or "(-,%d)".
  TExpressionLabel Label() const override;

  void SetDynamicLevel(int level) {
    DynamicLevel = static_cast<uint8_t>(InRangeOrZero(level, 0, 7));
  }

  uint8_t DynamicLevel = 4;  // 4 bits: 0 ppp to 7 fff
  bool VelocitySet = false;
  bool VolumeSet = false;
  // The audit fills in what the user did not set: the level's velocity, no volume.
  int8_t Velocity = -1;
  int8_t Volume = kNoVolume;  // controller 7 value, or none
};

// Defined in notation/expressions.cpp; the performance slots (Perform, UpdatePlayState) in
// perform/expression_performance.cpp.
class TDynamicVariance : public TNtnGeneralExpression {
 public:
  explicit TDynamicVariance(int kind = 0) : DynamicVarianceKind(static_cast<int8_t>(kind)) {}

  int GetItemType() const override { return kDynamicVarianceItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  void UpdatePlayState(TStaffPlayState& state) override;
  TExpressionLabel Label() const override;

  int8_t DynamicVarianceKind;  // name list 19; no range is enforced
  // Derived by the audit from the dynamic levels around the variance.
  int8_t TargetVelocity = 0;
  int8_t StartVolume = -1;  // -1: no volume sweep
  int8_t EndVolume = -1;
  int SweepTicks = 0;  // 0: no sweep
};

enum TControllerKind : int {
  kControlTempo = 0,
  kControlVolume = 1,
  kControlStereoPan = 2,
  kControlBreath = 3,
  kControlPitchBend = 4,
  kControlModulationWheel = 5,
  kControlFoot = 6,
  kControlPortamentoTime = 7,
  kControlDataEntryMsb = 8,
  kControlBalance = 9,
  kControlExpression = 10,
  kControlEffect1 = 11,
  kControlEffect2 = 12,
  kControlReverbDepth = 13,
  kControlTremoloDepth = 14,
  kControlChorusDepth = 15,
  kControlDetuneDepth = 16,
  kControlPhaserDepth = 17,
};

// A multi-point controller: up to four values sent at offsets from the item, or swept
// from one to the next.
// Defined in notation/expressions.cpp; the performance slots (Perform) in
// perform/expression_performance.cpp.
class TGenericControl : public TNtnGeneralExpression {
 public:
  static constexpr int kPointCount = 4;

  TGenericControl();

  int GetItemType() const override { return kGenericControlItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  int DefaultVisibility() const override { return kVisibilityNever; }
  TExpressionLabel Label() const override;
  int LabelFont() const override { return kFontStaffBold; }

  // The MIDI controller the kind sends; -1 for the tempo and the pitch bend, which are
  // not controllers, and for an unknown kind.
  int ControllerNumber() const;

  void SetControllerKind(int kind) { ControllerKind = InRangeOrZero(kind, 0, 17); }
  void SetSweepMode(int mode) { SweepMode = InRangeOrZero(mode, 0, 1); }
  void SetTimeUnit(int unit) { TimeUnit = InRangeOrZero(unit, 0, 7); }
  int UnitTicks() const { return 768 >> TimeUnit; }

  int ControllerKind = kControlTempo;  // TControllerKind
  int SweepMode = 0;                   // 0 Absolute, 1 Linear Sweep
  int TimeUnit = 2;                    // duration code of one offset unit
  int SweepStep = 0;                   // value step of a linear sweep
  int PointEnabled[kPointCount] = {};
  int PointOffset[kPointCount] = {};  // units after the previous point
  int PointValue[kPointCount] = {100, 100, 100, 100};
};

// Its model is inline here; the performance slots (Perform) in
// perform/expression_performance.cpp.
class TSustainPedal : public TNtnGeneralExpression {
 public:
  explicit TSustainPedal(bool down = true) : PedalDown(down ? 1 : 0) {}

  int GetItemType() const override { return kSustainPedalItem; }
  void Perform(TStaffPlayState& state, TMidiSongEventBuf& buffer) override;
  TExpressionLabel Label() const override {
    return {{PedalDown ? kSignPedalDown : kSignPedalRelease, {}}};
  }

  uint8_t PedalDown;  // nonzero: pressed
};

}  // namespace ql
