/*
 * Turns a score into the opening of a MusicXML file: title and credits, then the list of parts.
 * PlanParts groups the staffs into parts and gives them their ids; WritePartList then walks that
 * plan, so the plan comes first. A part points at the score's own staffs, so the score must
 * outlive the plan. The small element helpers at the top pass on to the printer, and the other
 * writing steps share them.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "export/musicxml/writer_steps.h"
#include "export/musicxml/xml_text.h"

namespace ql::musicxml {

void TextElement(TXml& xml, const char* name, const char* text) {
  xml.PushTextElement(name, text);
}

void TextElement(TXml& xml, const char* name, const std::string& text) {
  xml.PushTextElement(name, text.c_str());
}

void NumberElement(TXml& xml, const char* name, int value) {
  xml.PushNumberElement(name, value);
}

void EmptyElement(TXml& xml, const char* name) {
  // With nothing pushed between the two calls, the printer writes one self-closing tag.
  xml.OpenElement(name, true);
  xml.CloseElement(true);
}

namespace {

// Staves of one part play one instrument: one channel, port and patch.
bool SameSound(const TMusicStaff& a, const TMusicStaff& b) {
  // Volume and pan are not compared: a joined pair may differ in them, and the part list then
  // gives those of the upper staff.
  return a.Channel == b.Channel && a.Device == b.Device && a.Patch.Program == b.Patch.Program &&
         a.Patch.Bank == b.Patch.Bank && a.Patch.BankSelect == b.Patch.BankSelect &&
         a.Muted == b.Muted;
}

std::string PartName(const TMusicStaff& staff) {
  return XmlText(staff.StaffName);
}

// Volume and pan as MusicXML gives them: a percentage of the loudest, and degrees from
// -90 (hard left) to 90 (hard right).
void WriteMidiInstrument(TXml& xml, const std::string& id, const TMusicStaff& staff) {
  xml.OpenElement("midi-instrument");
  xml.PushAttribute("id", id.c_str());
  // Channels are held from 0 and written from 1, so 9 becomes 10. The mask keeps the result within
  // 1 to 16.
  NumberElement(xml, "midi-channel", (staff.Channel & 15) + 1);
  if (staff.Patch.BankSelect) NumberElement(xml, "midi-bank", (staff.Patch.Bank & 16383) + 1);
  // Unlike channel and bank, the program already counts from 1. A value outside 1 to 128 gets no
  // element.
  if (staff.Patch.Program >= 1 && staff.Patch.Program <= 128)
    NumberElement(xml, "midi-program", staff.Patch.Program);
  // A muted staff is written silent rather than left out, so its notes still read.
  const int volume = staff.Muted ? 0 : (staff.Volume < 0 ? 127 : std::min(staff.Volume, 127));
  char text[16];
  // A volume of 127 gives 100.00 and 64 gives 50.39. A negative volume counts as 127 unless the
  // staff is muted.
  std::snprintf(text, sizeof text, "%.2f", volume * 100.0 / 127.0);
  TextElement(xml, "volume", text);
  if (staff.StereoPan >= 0) {
    const int pan = std::min(staff.StereoPan, 127);
    // 64 is the centre: 0 gives -90.00, 64 gives 0.00 and 127 gives 88.59. A negative pan writes
    // no element.
    std::snprintf(text, sizeof text, "%.2f", (pan - 64) * 90.0 / 64.0);
    TextElement(xml, "pan", text);
  }
  xml.CloseElement();
}

void WriteCredit(TXml& xml, const char* type, const std::string& text) {
  if (text.empty()) return;
  xml.OpenElement("credit");
  xml.PushAttribute("page", 1);
  TextElement(xml, "credit-type", type);
  TextElement(xml, "credit-words", text);
  xml.CloseElement();
}

bool IsOrchestral(const TPart& part) {
  return part.Staffs.size() == 1 && part.Staffs[0]->StaffStyle == kStaffOrchestral;
}

}  // namespace

std::vector<TPart> PlanParts(const TMusicScore& score) {
  std::vector<TPart> parts;
  for (int i = 0; i < score.StaffCount(); ++i) {
    TPart part;
    // Numbered by the parts so far, not by the staff index: when staffs 0 and 1 join as P1, staff
    // 2 becomes P2.
    part.Id = "P" + std::to_string(parts.size() + 1);
    part.Instrument = part.Id + "-I1";
    const TMusicStaff* staff = score.GetStaff(i);
    part.Staffs.push_back(staff);
    // For the last staff this asks one past the end, and the test below counts on a null answer
    // there.
    const TMusicStaff* next = score.GetStaff(i + 1);
    if (staff->StaffStyle == kStaffUpperGrand && next && next->StaffStyle == kStaffLowerGrand) {
      if (SameSound(*staff, *next)) {
        part.Staffs.push_back(next);
        // Steps over the lower staff, which would otherwise become a part of its own as well.
        ++i;
      } else {
        // The lower staff is not skipped, so the next turn makes it the following part. Being a
        // lower staff, it cannot set this flag itself, so two braces never overlap.
        part.BracedWithNext = true;
      }
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

void WriteIdentification(TXml& xml, const TMusicScore& score) {
  const std::string title = XmlText(score.Title);
  const std::string author = XmlText(score.Author);
  const std::string rights1 = XmlText(score.Copyright1);
  const std::string rights2 = XmlText(score.Copyright2);
  const std::string comments = XmlText(score.Comments);
  // MusicXML fixes the order of these elements: work, identification, then the credits, with the
  // part list after them.
  if (!title.empty()) {
    xml.OpenElement("work");
    TextElement(xml, "work-title", title);
    xml.CloseElement();
  }
  xml.OpenElement("identification");
  if (!author.empty()) {
    // Built by hand because TextElement takes no attributes. Compact mode keeps line breaks out of
    // the composer's name.
    xml.OpenElement("creator", true);
    xml.PushAttribute("type", "composer");
    xml.PushText(author.c_str());
    xml.CloseElement(true);
  }
  if (!rights1.empty()) TextElement(xml, "rights", rights1);
  if (!rights2.empty()) TextElement(xml, "rights", rights2);
  xml.OpenElement("encoding");
  TextElement(xml, "software", "Quillor Player");
  xml.CloseElement();
  if (!comments.empty()) {
    xml.OpenElement("miscellaneous");
    xml.OpenElement("miscellaneous-field", true);
    xml.PushAttribute("name", "comments");
    xml.PushText(comments.c_str());
    xml.CloseElement(true);
    xml.CloseElement();
  }
  xml.CloseElement();
  WriteCredit(xml, "title", title);
  WriteCredit(xml, "composer", author);
  WriteCredit(xml, "rights", rights1);
  WriteCredit(xml, "rights", rights2);
}

void WritePartList(TXml& xml, const TMusicScore&, const std::vector<TPart>& parts) {
  xml.OpenElement("part-list");
  int groups = 0;
  int open = 0;    // the number of the bracket group open, 0 when none
  int braced = 0;  // and of the brace group
  // Brackets and braces draw their numbers from one counter, so a brace inside an open bracket has
  // its own number. The caller keeps the number, since the stop must repeat it.
  const auto startGroup = [&](const char* symbol) {
    xml.OpenElement("part-group");
    xml.PushAttribute("type", "start");
    xml.PushAttribute("number", ++groups);
    TextElement(xml, "group-symbol", symbol);
    TextElement(xml, "group-barline", "yes");
    xml.CloseElement();
    return groups;
  };
  const auto stopGroup = [&](int number) {
    xml.OpenElement("part-group");
    xml.PushAttribute("type", "stop");
    xml.PushAttribute("number", number);
    xml.CloseElement();
  };
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const TPart& part = parts[p];
    // Neighbouring orchestral staffs share a bracket, and their bar lines run through.
    const bool orchestral = IsOrchestral(part);
    // A lone orchestral staff gets no bracket. With three in a row, the first opens it, the second
    // finds it open, and it closes after the third.
    if (orchestral && !open && p + 1 < parts.size() && IsOrchestral(parts[p + 1]))
      open = startGroup("bracket");
    // A braced pair of two instruments: the lower staff's part closes the brace.
    if (part.BracedWithNext) braced = startGroup("brace");
    xml.OpenElement("score-part");
    xml.PushAttribute("id", part.Id.c_str());
    // The first staff speaks for the whole part, which holds because PlanParts joins only staffs
    // of the same sound.
    const TMusicStaff& staff = *part.Staffs[0];
    TextElement(xml, "part-name", PartName(staff));
    xml.OpenElement("score-instrument");
    xml.PushAttribute("id", part.Instrument.c_str());
    TextElement(xml, "instrument-name", PartName(staff));
    xml.CloseElement();
    xml.OpenElement("midi-device");
    xml.PushAttribute("id", part.Instrument.c_str());
    // Devices 0 to 7 become ports 1 to 8; higher numbers wrap, so 8 is port 1 again.
    xml.PushAttribute("port", (staff.Device & 7) + 1);
    xml.CloseElement();
    WriteMidiInstrument(xml, part.Instrument, staff);
    xml.CloseElement();
    // Looks back at the previous part because the brace must close after the lower staff's part,
    // not after the part that opened it.
    if (p > 0 && parts[p - 1].BracedWithNext) {
      stopGroup(braced);
      braced = 0;
    }
    // The test for the last part ends a bracket that runs to the bottom of the score, so no group
    // is left open.
    if (open && (p + 1 == parts.size() || !IsOrchestral(parts[p + 1]))) {
      stopGroup(open);
      open = 0;
    }
  }
  xml.CloseElement();
}

}  // namespace ql::musicxml
