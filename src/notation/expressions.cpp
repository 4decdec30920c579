/*
 * Builds the labels of the expression marks as lists of pieces, each a sign of the music font or a
 * run of text, and converts tempos between quarter notes and the beat that is shown. A label is
 * made afresh from the item's current fields on each call, with words looked up by index in the
 * name lists. LabelText works on that result, so a class gains it by supplying Label alone.
 */
#include "notation/expressions.h"

#include <cstdio>

#include "notation/name_lists.h"

namespace ql {

namespace {

TLabelPiece Text(std::string text) {
  return {kNoSign, std::move(text)};
}

TLabelPiece Sign(TMusicSign sign) {
  return {sign, {}};
}

std::string Formatted(const char* format, int value) {
  // Room for one short format with one int; snprintf cuts a longer result instead of overrunning.
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The beats a tempo mark may show; anything else is taken as a quarter.
int KnownTempoBase(int base) {
  return base >= kTempoBaseEighth && base <= kTempoBaseDottedHalf ? base : kTempoBaseQuarter;
}

}  // namespace

std::string TNtnGeneralExpression::LabelText() const {
  std::string text;
  // The pieces D.S., segno sign, " al Coda" give "D.S. al Coda", so spacing has to be part of the
  // text runs.
  for (const TLabelPiece& piece : Label())
    if (piece.Sign == kNoSign) text += piece.Text;
  return text;
}

TExpressionLabel TFlowDirection::Label() const {
  switch (FlowType) {
    case kFlowCoda:
      return {Sign(kSignCoda), Text("Coda")};
    case kFlowSegno:
      return {Sign(kSignSegno)};
    case kFlowFine:
      return {Text("Fine")};
    case kFlowToCoda:
      return {Text("To Coda "), Sign(kSignCoda)};
    case kFlowDaCapo:
      return {Text("D.C.")};
    case kFlowDaCapoAlCoda:
      return {Text("D.C. al Coda")};
    case kFlowDaCapoAlFine:
      return {Text("D.C. al Fine")};
    case kFlowDalSegno:
      return {Text("D.S."), Sign(kSignSegno)};
    case kFlowDalSegnoAlCoda:
      return {Text("D.S."), Sign(kSignSegno), Text(" al Coda")};
    case kFlowDalSegnoAlFine:
      return {Text("D.S."), Sign(kSignSegno), Text(" al Fine")};
    default:
      return {};
  }
}

TTextExpression::TTextExpression() {
  // Smaller positions are higher on the staff, so this starts above the base class's 8.
  ExpressionPosition = -8;
  PreserveWidth = false;
}

TExpressionLabel TPatchData::Label() const {
  // Program is shown as stored, padded to three digits: 5 gives "{#005}".
  return {Text(Formatted("{#%03d}", Patch.Program))};
}

TExpressionLabel TPerformanceStyle::Label() const {
  return {Text(ListName(kListPerformanceStyleLabels, StyleIndex))};
}

TTempoData::TTempoData(int tempo) : Tempo(tempo) {
  ExpressionPosition = -10;
  PreserveWidth = false;
}

// Multiplies before dividing so that only the final result is truncated: a Tempo of 100 shows as
// 200 / 3 = 66 dotted quarters.
int TTempoData::ShownTempo() const {
  switch (KnownTempoBase(TempoBase)) {
    case kTempoBaseEighth:
      return Tempo * 2;
    case kTempoBaseDottedEighth:
      return Tempo * 4 / 3;
    case kTempoBaseDottedQuarter:
      return Tempo * 2 / 3;
    case kTempoBaseHalf:
      return Tempo / 2;
    case kTempoBaseDottedHalf:
      return Tempo / 3;
    default:
      return Tempo;
  }
}

// Inverse of ShownTempo: 80 dotted quarters store 240 / 2 = 120. TempoBase is left alone, so the
// caller must set it to the same base for the mark to show this value.
void TTempoData::SetShownTempo(int value, int base) {
  switch (KnownTempoBase(base)) {
    case kTempoBaseEighth:
      Tempo = value / 2;
      break;
    case kTempoBaseDottedEighth:
      Tempo = 3 * value / 4;
      break;
    case kTempoBaseDottedQuarter:
      Tempo = 3 * value / 2;
      break;
    case kTempoBaseHalf:
      Tempo = 2 * value;
      break;
    case kTempoBaseDottedHalf:
      Tempo = 3 * value;
      break;
    default:
      Tempo = value;
      break;
  }
}

TExpressionLabel TTempoData::Label() const {
  const int base = KnownTempoBase(TempoBase);
  // The note of the beat is an eighth, a quarter or a half; a dotted beat shows its dot
  // between the note and the "=".
  const auto note = static_cast<TMusicSign>(kSignEighthNote + base / 2);
  // Odd bases are the dotted ones: base 3 gives 3 / 2 = 1, hence the quarter sign 21, plus a dot.
  const bool dotted = base % 2 == 1;
  std::string equation = Formatted(dotted ? ".=%d" : " =%d", ShownTempo());
  if (TempoText.empty()) return {Sign(note), Text(equation)};
  // Closes the bracket opened after the word: "Allegro" at 120 quarters reads "Allegro (", the
  // note, " =120)".
  equation += ')';
  std::string word = TempoText;
  word += " (";
  return {Text(word), Sign(note), Text(equation)};
}

TTempoVariance::TTempoVariance(int kind) {
  SetTempoVarianceKind(kind);
  // Tested after the kind is stored, since IsPause reads it. A later SetTempoVarianceKind does not
  // move the item.
  if (IsPause()) ExpressionPosition = -8;
}

TExpressionLabel TTempoVariance::Label() const {
  if (!IsPause()) return {Text(ListName(kListTempoVarianceLabels, TempoVarianceKind))};
  TExpressionLabel label = {
      Sign(TempoVarianceKind == kTempoFermata ? kSignFermata : kSignBreathMark)};
  if (PauseLength) label.push_back(Text(Formatted(":%d", PauseLength)));
  return label;
}

TExpressionLabel TDynamicLevelData::Label() const {
  std::string text = ListName(kListDynamicLabels, DynamicLevel);
  // The flags decide, not the values, so a velocity filled in by the audit stays out of the label.
  if (VelocitySet && VolumeSet) {
    char values[32];
    std::snprintf(values, sizeof values, "(%d,%d)", Velocity, Volume);
    text += values;
  } else if (VelocitySet) {
    text += Formatted("(%d,-)", Velocity);
  } else if (VolumeSet) {
    text += Formatted("(-,%d)", Volume);
  }
  return {Text(text)};
}

TExpressionLabel TDynamicVariance::Label() const {
  return {Text(ListName(kListDynamicVarianceLabels, DynamicVarianceKind))};
}

TGenericControl::TGenericControl() {
  ExpressionPosition = -8;
}

int TGenericControl::ControllerNumber() const {
  // Indexed by TControllerKind, so both must keep the same order: kind 13, the reverb depth, gives
  // 91.
  static constexpr int kNumbers[18] = {-1, 7,  10, 2,  -1, 1,  4,  5,  6,
                                       8,  11, 12, 13, 91, 92, 93, 94, 95};
  return ControllerKind >= 0 && ControllerKind < 18 ? kNumbers[ControllerKind] : -1;
}

TExpressionLabel TGenericControl::Label() const {
  std::string text = "{mpc:";
  text += ListName(kListControllerLabels, ControllerKind);
  text += '}';
  return {Text(text)};
}

}  // namespace ql
