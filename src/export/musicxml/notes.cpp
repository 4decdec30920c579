/*
 * Turns one planned note or rest (a TNoteSpec) into a MusicXML note element, and writes the
 * forward and backup elements that move the time position within a measure. WriteNote drives the
 * rest: it writes pitch, length and written value itself, then hands over to the helpers for
 * beams, notations and lyrics. Two objects feed it: spec.Timing, which must be set and gives the
 * written value and attributes, and spec.Note, which is null for a rest. No state is kept between
 * calls, so what a note needs from its neighbours has to be in the spec already.
 */
#include <string>

#include "export/musicxml/writer_steps.h"
#include "notation/song_note.h"

namespace ql::musicxml {

namespace {

// Indexed by duration code, each entry half as long as the one before; TypeOfLength relies on the
// same order when it shifts the whole note.
constexpr const char* kTypeName[7] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};

// Null means that no accidental element is written.
const char* AccidentalName(int accidental) {
  switch (accidental) {
    case kAccidentalSharp:
      return "sharp";
    case kAccidentalFlat:
      return "flat";
    case kAccidentalNatural:
      return "natural";
    case kAccidentalDoubleSharp:
      return "double-sharp";
    case kAccidentalDoubleFlat:
      return "flat-flat";
    default:
      return nullptr;
  }
}

// The written value of a rest of explicit length: a plain or dotted value that lasts that
// long, or none when no single value does.
int TypeOfLength(int ticks, int& dots) {
  // Each code is tried plain, then dotted. A length of 3/8 of a whole note fails at whole and
  // half, then matches the quarter with one dot (1/4 + 1/8), giving code 2 and dots 1.
  for (int code = 0; code < 7; ++code) {
    const int d = kTicksPerWhole >> code;
    if (ticks == d) return dots = 0, code;
    if (ticks == d + d / 2) return dots = 1, code;
  }
  // The dots keep the caller's value here, which does no harm: a negative code makes WriteNote
  // leave out both type and dots.
  return -1;
}

void WriteBeams(TXml& xml, const TNoteSpec& spec) {
  const TSongNote& item = *spec.Timing;
  if (item.BeamPart == kGroupPartNone) return;
  static constexpr const char* kPart[4] = {"", "begin", "continue", "end"};
  xml.OpenElement("beam", true);
  xml.PushAttribute("number", 1);
  xml.PushText(kPart[item.BeamPart & 3]);
  xml.CloseElement(true);
  // Further beams join the neighbours that have as many flags; one that has no neighbour
  // to join is a hook, pointing into the group.
  const int flags = item.DurationCode >= kDurationEighth ? item.DurationCode - 2 : 0;
  // The first beam is already written above, so an eighth (code 3, one flag) skips this loop and a
  // 16th (code 4, two flags) runs it once.
  for (int level = 2; level <= flags; ++level) {
    const bool before = item.BeamPart != kGroupPartFirst && spec.PreviousFlags >= level;
    const bool after = item.BeamPart != kGroupPartEnd && spec.NextFlags >= level;
    // In a dotted eighth followed by a 16th that ends the group, the 16th finds only one flag
    // before it, so its second beam is a backward hook.
    const char* value = before && after                    ? "continue"
                        : after                            ? "begin"
                        : before                           ? "end"
                        : item.BeamPart == kGroupPartFirst ? "forward hook"
                                                           : "backward hook";
    xml.OpenElement("beam", true);
    xml.PushAttribute("number", level);
    xml.PushText(value);
    xml.CloseElement(true);
  }
}

void WriteTie(TXml& xml, const char* element, const char* type) {
  xml.OpenElement(element);
  xml.PushAttribute("type", type);
  xml.CloseElement();
}

// Ties belong to each note of a chord, while the other marks belong to the chord as a whole and
// are written with its lead note only.
void WriteNotations(TXml& xml, const TNoteSpec& spec) {
  const TSongNote& item = *spec.Timing;
  const bool tieIn = spec.TieIn;
  const bool tieOut = spec.TieOut;
  const bool lead = spec.Lead;
  // A note with both SlurIn and SlurOut lies inside a slur and writes neither a start nor a stop.
  const bool slurStart =
      lead && item.HasAttribute(TSongNote::SlurOut) && !item.HasAttribute(TSongNote::SlurIn);
  const bool slurStop =
      lead && item.HasAttribute(TSongNote::SlurIn) && !item.HasAttribute(TSongNote::SlurOut);
  const bool tupletStart = lead && item.TripletPart == kGroupPartFirst;
  const bool tupletStop = lead && item.TripletPart == kGroupPartEnd;
  const bool accent = lead && item.HasAttribute(TSongNote::Accent);
  const bool staccato = lead && item.HasAttribute(TSongNote::Staccato);
  const bool tenuto = lead && item.HasAttribute(TSongNote::Tenuto);
  const bool breath = lead && spec.BreathMark;
  const bool fermata = lead && spec.Fermata;
  // Without this return, a note with no marks would get an empty notations element.
  if (!tieIn && !tieOut && !slurStart && !slurStop && !tupletStart && !tupletStop && !accent &&
      !staccato && !tenuto && !breath && !fermata)
    return;
  xml.OpenElement("notations");
  if (tieIn) WriteTie(xml, "tied", "stop");
  if (tieOut) WriteTie(xml, "tied", "start");
  if (slurStop || slurStart) {
    xml.OpenElement("slur");
    xml.PushAttribute("type", slurStart ? "start" : "stop");
    xml.PushAttribute("number", 1);
    if (slurStart && item.HasAttribute(TSongNote::SlurDirectionSet))
      xml.PushAttribute("placement", item.SlurDown ? "below" : "above");
    xml.CloseElement();
  }
  if (tupletStart || tupletStop) {
    xml.OpenElement("tuplet");
    xml.PushAttribute("type", tupletStart ? "start" : "stop");
    xml.PushAttribute("number", 1);
    // A beam already shows which notes belong together, so only an unbeamed triplet asks for a
    // bracket.
    if (tupletStart) xml.PushAttribute("bracket", item.BeamPart == kGroupPartNone ? "yes" : "no");
    xml.CloseElement();
  }
  if (accent || staccato || tenuto || breath) {
    xml.OpenElement("articulations");
    if (accent) EmptyElement(xml, "accent");
    if (staccato) EmptyElement(xml, "staccato");
    if (tenuto) EmptyElement(xml, "tenuto");
    if (breath) EmptyElement(xml, "breath-mark");
    xml.CloseElement();
  }
  if (fermata) EmptyElement(xml, "fermata");
  xml.CloseElement();
}

void WriteLyric(TXml& xml, const TLyricSpec& lyric) {
  xml.OpenElement("lyric");
  xml.PushAttribute("number", lyric.Number);
  TextElement(xml, "syllabic", lyric.Syllabic);
  TextElement(xml, "text", lyric.Text);
  if (lyric.Extend) EmptyElement(xml, "extend");
  xml.CloseElement();
}

}  // namespace

// The children must stay in this order, since the MusicXML schema fixes the sequence inside a
// note.
void WriteNote(TXml& xml, const TNoteSpec& spec, const std::vector<TLyricSpec>& lyrics) {
  const TSongNote& item = *spec.Timing;
  const bool grace = item.HasAttribute(TSongNote::Grace);
  xml.OpenElement("note");
  if (grace) {
    xml.OpenElement("grace");
    // The player strikes through a grace note that has a flag.
    if (item.DurationCode >= kDurationEighth) xml.PushAttribute("slash", "yes");
    xml.CloseElement();
  }
  if (spec.ChordFollower) EmptyElement(xml, "chord");
  if (spec.Note) {
    xml.OpenElement("pitch");
    const char step[2] = {spec.Pitch.Step, '\0'};
    TextElement(xml, "step", step);
    if (spec.Pitch.Alter != 0) NumberElement(xml, "alter", spec.Pitch.Alter);
    NumberElement(xml, "octave", spec.Pitch.Octave);
    xml.CloseElement();
  } else {
    xml.OpenElement("rest");
    if (spec.MeasureRest) xml.PushAttribute("measure", "yes");
    xml.CloseElement();
  }
  // Grace notes take no time of their own, and the format gives them no duration.
  if (!grace) NumberElement(xml, "duration", spec.Duration);
  if (spec.Note) {
    // These are the ties as heard; WriteNotations writes the tied elements that are drawn.
    if (spec.TieIn) WriteTie(xml, "tie", "stop");
    if (spec.TieOut) WriteTie(xml, "tie", "start");
  }
  NumberElement(xml, "voice", spec.Voice);
  int code = item.DurationCode <= kDurationSixtyfourth ? item.DurationCode : -1;
  int dots = item.HasAttribute(TSongNote::DoubleDotted) ? 2
             : item.HasAttribute(TSongNote::Dotted)     ? 1
                                                        : 0;
  if (!spec.Note && item.HasRest()) {
    const auto& rest = static_cast<const TRestNote&>(item);
    // An explicit length replaces both the code and the dots taken from the item's attributes.
    if (rest.HasExplicitLength()) code = TypeOfLength(rest.ExplicitLength(), dots);
  }
  if (code >= 0 && !spec.MeasureRest) {
    TextElement(xml, "type", kTypeName[code]);
    for (int d = 0; d < dots; ++d) EmptyElement(xml, "dot");
  }
  // A note tied from an earlier one does not show its accidental again; the alter in its pitch
  // still carries the alteration.
  if (spec.Note && !spec.TieIn) {
    if (const char* name = AccidentalName(spec.Note->Accidental))
      TextElement(xml, "accidental", name);
  }
  // Chord followers and rests inside a triplet need this too, so it does not depend on the lead.
  if (item.TripletPart != kGroupPartNone) {
    xml.OpenElement("time-modification");
    NumberElement(xml, "actual-notes", 3);
    NumberElement(xml, "normal-notes", 2);
    xml.CloseElement();
  }
  if (spec.Note && spec.StemSign != 0 && item.DurationCode != kDurationWhole)
    TextElement(xml, "stem", spec.StemSign > 0 ? "up" : "down");
  if (spec.Staff > 0) NumberElement(xml, "staff", spec.Staff);
  if (spec.Lead) WriteBeams(xml, spec);
  WriteNotations(xml, spec);
  if (spec.Lead)
    for (const TLyricSpec& lyric : lyrics) WriteLyric(xml, lyric);
  xml.CloseElement();
}

void WriteForward(TXml& xml, int duration) {
  if (duration <= 0) return;
  xml.OpenElement("forward");
  NumberElement(xml, "duration", duration);
  xml.CloseElement();
}

// WritePart calls this before each staff with the time the previous one took, so the first staff
// passes 0 and nothing is written.
void WriteBackup(TXml& xml, int duration) {
  if (duration <= 0) return;
  xml.OpenElement("backup");
  NumberElement(xml, "duration", duration);
  xml.CloseElement();
}

}  // namespace ql::musicxml
