#include "export/musicxml/musicxml_export.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <utility>

#include "export/musicxml/writer_steps.h"
#include "export/musicxml/zip_archive.h"
#include "platform/output_file.h"

namespace ql {

namespace {

using musicxml::TXml;

// tinyxml2's printer, its text handed on in pieces of about 64 KiB as it is written instead
// of held whole. Elements start lines but are not indented, which would make a large score's
// file half as large again (xmllint --format shows it indented).
class TStreamPrinter : public tinyxml2::XMLPrinter {
 public:
  using TSink = std::function<bool(const char*, std::size_t)>;
  explicit TStreamPrinter(TSink sink) : XMLPrinter(nullptr, false), Sink(std::move(sink)) {
    Pending.reserve(kPiece + 1024);
  }
  // Hands on what is left; false when the sink failed at any point.
  bool Finish() {
    Pass();
    return Good;
  }

 protected:
  void PrintSpace(int) override {}
  void Write(const char* data, std::size_t size) override {
    Pending.append(data, size);
    if (Pending.size() >= kPiece) Pass();
  }
  void Putc(char ch) override {
    Pending.push_back(ch);
    if (Pending.size() >= kPiece) Pass();
  }
  void Print(const char* format, ...) override {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
      Write(small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
      std::string large(static_cast<std::size_t>(length) + 1, '\0');
      std::vsnprintf(large.data(), large.size(), format, again);
      Write(large.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  void Pass() {
    if (Good && !Pending.empty()) Good = Sink(Pending.data(), Pending.size());
    Pending.clear();
  }
  TSink Sink;
  std::string Pending;
  bool Good = true;
};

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
    xml.PushAttribute("number", std::to_string(number).c_str());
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
  TStreamPrinter xml([&text](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  });
  WriteScore(xml, score);
  xml.Finish();
  return text;
}

std::vector<uint8_t> MusicXmlArchive(const TMusicScore& score, const std::string& scoreName) {
  musicxml::TZipArchive zip;
  // Readers know the format by the first file, stored as it is.
  zip.Add("mimetype", "application/vnd.recordare.musicxml", true);
  zip.Add("META-INF/container.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<container>\n"
          "  <rootfiles>\n"
          "    <rootfile full-path=\"" +
              scoreName +
              "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
              "  </rootfiles>\n"
              "</container>\n");
  zip.Add(scoreName, MusicXmlText(score));
  return zip.Image();
}

bool WantsCompressedMusicXml(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".mxl";
}

bool WriteMusicXmlFile(const TMusicScore& score, const std::string& path, std::string& error) {
  TOutputFile out;
  if (!out.Open(path)) {
    error = out.Error();
    return false;
  }
  if (WantsCompressedMusicXml(path)) {
    const std::vector<uint8_t> image = MusicXmlArchive(score, "score.musicxml");
    if (!out.Write(image.data(), image.size()) || !out.Commit()) {
      error = out.Error();
      return false;
    }
    return true;
  }
  // The plain form goes out as it is written, so that the text is never held whole.
  TStreamPrinter xml([&out](const char* data, std::size_t size) { return out.Write(data, size); });
  WriteScore(xml, score);
  if (!xml.Finish()) {
    error = out.Error();
    return false;
  }
  if (!out.Commit()) {
    error = out.Error();
    return false;
  }
  return true;
}

}  // namespace ql
