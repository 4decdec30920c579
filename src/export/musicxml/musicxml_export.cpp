#include "export/musicxml/musicxml_export.h"

#include <algorithm>
#include <cctype>

#include "export/musicxml/writer_steps.h"
#include "export/musicxml/xml_printer.h"
#include "export/musicxml/zip_archive.h"
#include "platform/output_file.h"

namespace ql {

namespace {

using musicxml::TXml;
using musicxml::TXmlPrinter;

// A bar rest that fills a measure a part has no bar for, so that every part has as many
// measures as the longest.
void WriteFillerMeasure(TXml& xml, int ticks) {
  xml.OpenElement("note");
  xml.OpenElement("rest");
  xml.PushAttribute("measure", "yes");
  xml.CloseElement();
  musicxml::NumberElement(xml, "duration", ticks);
  xml.CloseElement();
}

using TPartWriters = std::vector<musicxml::TStaffWriter>;

void WritePart(TXml& xml, const musicxml::TPart& part, TPartWriters& staffs, int measures,
               bool firstImplicit, int measureStart) {
  xml.OpenElement("part");
  xml.PushAttribute("id", part.Id.c_str());
  const int staves = static_cast<int>(part.Staffs.size());
  const musicxml::TStaffWriter& top = staffs.front();
  for (int m = 0; m < measures; ++m) {
    xml.OpenElement("measure");
    const int number = firstImplicit ? m : m + measureStart;
    xml.PushAttribute("number", number);
    if (m == 0 && firstImplicit) xml.PushAttribute("implicit", "yes");
    const auto& spans = top.Measures();
    const musicxml::TMeasureSpan* span =
        m < static_cast<int>(spans.size()) ? &spans[static_cast<std::size_t>(m)] : nullptr;
    if (span) musicxml::WriteLeftBarline(xml, *part.Staffs[0], *span, top.EndingsAt(m));
    if (m == 0) {
      // The schema's order: key, time, staves, then every staff's clef.
      xml.OpenElement("attributes");
      musicxml::NumberElement(xml, "divisions", musicxml::kDivisions);
      top.WriteOpeningKey(xml);
      top.WriteOpeningTime(xml);
      if (staves > 1) musicxml::NumberElement(xml, "staves", staves);
      for (const auto& staff : staffs) staff.WriteOpeningClef(xml);
      top.WriteTranspose(xml);
      xml.CloseElement();
    }
    int time = 0;
    bool any = false;
    for (auto& staff : staffs) {
      if (m >= static_cast<int>(staff.Measures().size())) continue;
      musicxml::WriteBackup(xml, time);
      time = staff.WriteMeasure(xml, m);
      any = true;
    }
    if (!any) WriteFillerMeasure(xml, top.FirstBarTicks());
    if (span) musicxml::WriteRightBarline(xml, *part.Staffs[0], *span, top.EndingsAt(m));
    xml.CloseElement();
  }
  xml.CloseElement();
}

void WriteScore(TXml& xml, const TMusicScore& score) {
  xml.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
  xml.PushUnknown(
      "DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\"");
  xml.OpenElement("score-partwise");
  xml.PushAttribute("version", "4.0");
  musicxml::WriteIdentification(xml, score);
  const std::vector<musicxml::TPart> parts = musicxml::PlanParts(score);
  musicxml::WritePartList(xml, score, parts);
  std::vector<TPartWriters> writers(parts.size());
  // Every part gets as many measures as the part with the most; a short first bar of the
  // top part is a pickup, which the numbering does not count.
  int measures = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const int staves = static_cast<int>(parts[p].Staffs.size());
    for (int s = 0; s < staves; ++s) {
      writers[p].emplace_back(*parts[p].Staffs[static_cast<std::size_t>(s)], staves > 1 ? s + 1 : 0,
                              parts[p].Instrument);
      measures = std::max(measures, static_cast<int>(writers[p].back().Measures().size()));
    }
  }
  bool firstImplicit = false;
  if (!writers.empty() && writers[0].front().Measures().size() > 1) {
    const musicxml::TStaffWriter& top = writers[0].front();
    const int first = top.Measures()[0].Duration;
    firstImplicit = first > 0 && first < top.FirstBarTicks();
  }
  for (std::size_t p = 0; p < parts.size(); ++p)
    WritePart(xml, parts[p], writers[p], measures, firstImplicit, score.MeasureStart);
  xml.CloseElement();
}

}  // namespace

std::string MusicXmlText(const TMusicScore& score) {
  std::string text;
  TXmlPrinter xml([&text](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  });
  WriteScore(xml, score);
  xml.Finish();
  return text;
}

bool WantsCompressedMusicXml(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".mxl";
}

namespace {

// The compressed form: the mimetype, stored as it is (readers know the format by the first
// file), the container naming the score, and the score, deflated as it is written.
bool WriteArchive(const TMusicScore& score, TOutputFile& out) {
  const std::string scoreName = "score.musicxml";
  musicxml::TZipWriter zip(
      [&out](const void* data, std::size_t size) { return out.Write(data, size); });
  if (!zip.AddStored("mimetype", "application/vnd.recordare.musicxml")) return false;
  const std::string container =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<container>\n"
      "  <rootfiles>\n"
      "    <rootfile full-path=\"" +
      scoreName +
      "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
      "  </rootfiles>\n"
      "</container>\n";
  if (!zip.BeginDeflated("META-INF/container.xml") ||
      !zip.Deflate(container.data(), container.size()) || !zip.EndDeflated())
    return false;
  if (!zip.BeginDeflated(scoreName)) return false;
  TXmlPrinter xml([&zip](const char* data, std::size_t size) { return zip.Deflate(data, size); });
  WriteScore(xml, score);
  return xml.Finish() && zip.EndDeflated() && zip.Finish();
}

// The plain form, going out as it is written.
bool WritePlain(const TMusicScore& score, TOutputFile& out) {
  TXmlPrinter xml([&out](const char* data, std::size_t size) { return out.Write(data, size); });
  WriteScore(xml, score);
  return xml.Finish();
}

}  // namespace

bool WriteMusicXmlFile(const TMusicScore& score, const std::string& path, std::string& error) {
  TOutputFile out;
  // Neither form is ever held whole.
  const bool written = out.Open(path) && (WantsCompressedMusicXml(path) ? WriteArchive(score, out)
                                                                        : WritePlain(score, out));
  if (!written || !out.Commit()) {
    // Only zlib fails without the output saying why.
    error = out.Error().empty() ? "compression failed" : out.Error();
    return false;
  }
  return true;
}

}  // namespace ql
