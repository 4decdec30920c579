/*
 * Turns expression items into MusicXML direction elements, and patch changes into bare sound
 * elements. WriteExpression picks a writer by item type; the writers that draw a mark open a
 * TDirection, put one or more direction types in it and end it with Finish. A hairpin spans
 * several calls, so whether one is open is kept in the caller's TDirectionState:
 * WriteDynamicVariance sets the flag, and CloseWedge writes the stop and clears it.
 * WriteExpression calls CloseWedge ahead of dynamics, and a caller can use it directly to end a
 * hairpin that no later dynamic closes.
 */
#include <cstdio>
#include <string>

#include "export/musicxml/writer_steps.h"
#include "export/musicxml/xml_text.h"
#include "notation/expressions.h"
#include "notation/item_types.h"

namespace ql::musicxml {

namespace {

// <direction> with its placement, one direction type written by the caller, then the
// staff and the sound.
class TDirection {
 public:
  // The element stays open until Finish, as no destructor closes it: every TDirection built needs
  // exactly one Finish, or whatever is written next nests inside it. Negative staff positions lie
  // above the middle line.
  TDirection(TXml& xml, const TNtnGeneralExpression& item) : Xml(xml) {
    Xml.OpenElement("direction");
    Xml.PushAttribute("placement", item.GetStaffPosition() < 0 ? "above" : "below");
  }
  TDirection(TXml& xml, const char* placement) : Xml(xml) {
    Xml.OpenElement("direction");
    Xml.PushAttribute("placement", placement);
  }
  void Words(const std::string& text) {
    Xml.OpenElement("direction-type");
    TextElement(Xml, "words", text);
    Xml.CloseElement();
  }
  void Empty(const char* element) {
    Xml.OpenElement("direction-type");
    EmptyElement(Xml, element);
    Xml.CloseElement();
  }
  // Ends the direction: the staff, and a sound with one attribute (none when name is null).
  void Finish(int staffNumber, const char* name = nullptr, const std::string& value = {}) {
    // MusicXML wants the staff after all direction types and before the sound, so nothing may be
    // added to the direction after Finish. A number of 0 or less leaves the staff out.
    if (staffNumber > 0) NumberElement(Xml, "staff", staffNumber);
    if (name) {
      Xml.OpenElement("sound");
      Xml.PushAttribute(name, value.c_str());
      Xml.CloseElement();
    }
    Xml.CloseElement();
  }

 private:
  // Borrowed from the caller, who may write to it directly between construction and Finish, as
  // WriteTempo does for its metronome.
  TXml& Xml;
};

void WriteFlow(TXml& xml, const TFlowDirection& flow, int staffNumber) {
  TDirection direction(xml, "above");
  const std::string label = XmlText(flow.LabelText());
  switch (flow.FlowType) {
    case kFlowSegno:
      direction.Empty("segno");
      // The value names the jump target. The dalsegno sound below refers to the same "segno", and
      // tocoda to the "coda" of the next case, so each pair must keep matching strings.
      direction.Finish(staffNumber, "segno", "segno");
      return;
    case kFlowCoda:
      direction.Empty("coda");
      direction.Finish(staffNumber, "coda", "coda");
      return;
    case kFlowFine:
      direction.Words("Fine");
      direction.Finish(staffNumber, "fine", "yes");
      return;
    case kFlowToCoda:
      direction.Words("To Coda");
      direction.Finish(staffNumber, "tocoda", "coda");
      return;
    case kFlowDaCapo:
    case kFlowDaCapoAlCoda:
    case kFlowDaCapoAlFine:
      direction.Words(label);
      direction.Finish(staffNumber, "dacapo", "yes");
      return;
    // Every flow type without a case of its own is played as a dal segno, under its own label.
    default:
      direction.Words(label);
      direction.Finish(staffNumber, "dalsegno", "segno");
      return;
  }
}

void WriteDynamic(TXml& xml, const TDynamicLevelData& dynamic, int staffNumber) {
  static constexpr const char* kMark[8] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
  TDirection direction(xml, dynamic);
  xml.OpenElement("direction-type");
  xml.OpenElement("dynamics");
  // The mask keeps the index within the eight marks: level 9 would give 1, "pp".
  EmptyElement(xml, kMark[dynamic.DynamicLevel & 7]);
  xml.CloseElement();
  xml.CloseElement();
  // MusicXML gives loudness as a percentage of velocity 90.
  const int velocity =
      dynamic.VelocitySet ? dynamic.Velocity : TMusicStaff::DefaultVelocity(dynamic.DynamicLevel);
  char value[16];
  // Velocity 90 gives "100.00" and 72 gives "80.00"; a negative velocity counts as 0.
  std::snprintf(value, sizeof value, "%.2f", (velocity < 0 ? 0 : velocity) * 100.0 / 90.0);
  direction.Finish(staffNumber, "dynamics", value);
}

void WriteDynamicVariance(TXml& xml, const TDynamicVariance& variance, int staffNumber,
                          TDirectionState& state) {
  const int kind = variance.DynamicVarianceKind;
  if (kind == 3 || kind == 4) {  // rinforzando, sforzando: marks of their own
    TDirection direction(xml, variance);
    xml.OpenElement("direction-type");
    xml.OpenElement("dynamics");
    EmptyElement(xml, kind == 3 ? "rfz" : "sfz");
    xml.CloseElement();
    xml.CloseElement();
    direction.Finish(staffNumber);
    return;
  }
  // A change that reaches a following dynamic is a hairpin to it; one that leads nowhere
  // stays the word the player shows.
  if (variance.SweepTicks <= 0 || kind < 0 || kind > 2) {
    TDirection direction(xml, variance);
    direction.Words(XmlText(variance.LabelText()));
    direction.Finish(staffNumber);
    return;
  }
  TDirection direction(xml, variance);
  xml.OpenElement("direction-type");
  xml.OpenElement("wedge");
  // Only kinds 0 to 2 get this far, and both 1 and 2 become a diminuendo.
  xml.PushAttribute("type", kind == 0 ? "crescendo" : "diminuendo");
  xml.PushAttribute("number", 1);
  xml.CloseElement();
  xml.CloseElement();
  direction.Finish(staffNumber);
  // Set on this path alone: the words and the rfz and sfz marks above start nothing that needs a
  // stop.
  state.WedgeOpen = true;
}

void WriteTempo(TXml& xml, const TTempoData& tempo, int staffNumber) {
  // Units come in pairs, the even base plain and the odd one dotted: base 3 writes "quarter"
  // followed by beat-unit-dot.
  static constexpr const char* kUnit[6] = {"eighth",  "eighth", "quarter",
                                           "quarter", "half",   "half"};
  TDirection direction(xml, "above");
  const std::string text = XmlText(tempo.TempoText);
  if (!text.empty()) direction.Words(text);
  // A base past the dotted half has no entry in kUnit and falls back to the quarter.
  const int base = tempo.TempoBase <= kTempoBaseDottedHalf ? tempo.TempoBase
                                                           : static_cast<int>(kTempoBaseQuarter);
  xml.OpenElement("direction-type");
  xml.OpenElement("metronome");
  TextElement(xml, "beat-unit", kUnit[base]);
  if (base % 2 == 1) EmptyElement(xml, "beat-unit-dot");
  // The printed number is ShownTempo, which goes with the beat unit; the sound below takes Tempo
  // instead, which MusicXML reads as quarter notes per minute.
  NumberElement(xml, "per-minute", tempo.ShownTempo());
  xml.CloseElement();
  xml.CloseElement();
  direction.Finish(staffNumber, "tempo", std::to_string(tempo.Tempo));
}

void WritePedal(TXml& xml, const TSustainPedal& pedal, int staffNumber) {
  TDirection direction(xml, "below");
  xml.OpenElement("direction-type");
  xml.OpenElement("pedal");
  xml.PushAttribute("type", pedal.PedalDown ? "start" : "stop");
  // Asks for pedal signs rather than a drawn pedal line.
  xml.PushAttribute("line", "no");
  xml.CloseElement();
  xml.CloseElement();
  direction.Finish(staffNumber, "damper-pedal", pedal.PedalDown ? "yes" : "no");
}

// A patch change is a sound of its own in the measure: no mark is drawn for it.
void WritePatch(TXml& xml, const TPatchData& patch, const std::string& instrument) {
  // MusicXML counts programs from 1 to 128, the range accepted here, so the number is written
  // unchanged; anything outside it writes no element at all.
  if (patch.Patch.Program < 1 || patch.Patch.Program > 128) return;
  xml.OpenElement("sound");
  xml.OpenElement("midi-instrument");
  xml.PushAttribute("id", instrument.c_str());
  // The bank is cut to 14 bits and counted from 1, so 0 is written as 1 and 16383 as 16384. It has
  // to come before the program.
  if (patch.Patch.BankSelect) NumberElement(xml, "midi-bank", (patch.Patch.Bank & 16383) + 1);
  NumberElement(xml, "midi-program", patch.Patch.Program);
  xml.CloseElement();
  xml.CloseElement();
}

}  // namespace

// Does nothing when no hairpin is open. The stop carries number 1 like the start in
// WriteDynamicVariance, which is how a reader pairs them.
void CloseWedge(TXml& xml, int staffNumber, TDirectionState& state) {
  if (!state.WedgeOpen) return;
  TDirection direction(xml, "below");
  xml.OpenElement("direction-type");
  xml.OpenElement("wedge");
  xml.PushAttribute("type", "stop");
  xml.PushAttribute("number", 1);
  xml.CloseElement();
  xml.CloseElement();
  direction.Finish(staffNumber);
  state.WedgeOpen = false;
}

void WriteExpression(TXml& xml, const TNtnGeneralExpression& item, int staffNumber,
                     const std::string& instrument, TDirectionState& state) {
  const int type = item.GetItemType();
  // The stop must precede the new dynamic, which is where the hairpin leads. It also means a new
  // hairpin never starts while another is open, so one wedge number is enough.
  if (type == kDynamicLevelItem || type == kDynamicVarianceItem)
    CloseWedge(xml, staffNumber, state);
  switch (type) {
    case kFlowDirectionItem:
      WriteFlow(xml, static_cast<const TFlowDirection&>(item), staffNumber);
      return;
    case kDynamicLevelItem:
      WriteDynamic(xml, static_cast<const TDynamicLevelData&>(item), staffNumber);
      return;
    case kDynamicVarianceItem:
      WriteDynamicVariance(xml, static_cast<const TDynamicVariance&>(item), staffNumber, state);
      return;
    case kTempoItem:
      WriteTempo(xml, static_cast<const TTempoData&>(item), staffNumber);
      return;
    case kSustainPedalItem:
      WritePedal(xml, static_cast<const TSustainPedal&>(item), staffNumber);
      return;
    case kPatchItem:
      WritePatch(xml, static_cast<const TPatchData&>(item), instrument);
      return;
    case kTempoVarianceItem: {
      const auto& variance = static_cast<const TTempoVariance&>(item);
      if (variance.IsPause()) return;  // on the note it holds
      // Written as words without a sound, so the file carries no playback change for it.
      TDirection direction(xml, "above");
      direction.Words(XmlText(variance.LabelText()));
      direction.Finish(staffNumber);
      return;
    }
    case kTextExpressionItem:
    case kPerformanceStyleItem: {
      const std::string text = XmlText(item.LabelText());
      // Tested before the TDirection is built, because its constructor already opens the element.
      if (text.empty()) return;
      TDirection direction(xml, item);
      direction.Words(text);
      direction.Finish(staffNumber);
      return;
    }
    default:
      return;  // a controller's sweep has no MusicXML form
  }
}

}  // namespace ql::musicxml
