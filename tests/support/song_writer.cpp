/*
 * Writes complete song files from a TSongSpec. WriteSong lays down a header of the same shape for
 * every revision, then the revision number, the score record and the staffs, whose fields depend
 * on that number. Items and lyrics arrive as ready-made records and are copied unchanged, so they
 * must be built for the song's revision. CompressSong and TextTransferred turn finished bytes into
 * other forms, and WriteFile puts them on disk.
 */
#include "song_writer.h"

#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace ql::test {

TByteWriter& TByteWriter::Byte(int v) {
  Out.push_back(static_cast<uint8_t>(v & 0xFF));
  return *this;
}

TByteWriter& TByteWriter::Int16(int v) {
  // Low byte first; a negative value keeps its two's complement form, so -12 becomes F4 FF.
  Out.push_back(static_cast<uint8_t>(v & 0xFF));
  Out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  return *this;
}

TByteWriter& TByteWriter::Text(const std::string& s) {
  Out.insert(Out.end(), s.begin(), s.end());
  Out.push_back(0);
  return *this;
}

TByteWriter& TByteWriter::Raw(const Bytes& bytes) {
  Out.insert(Out.end(), bytes.begin(), bytes.end());
  return *this;
}

Bytes BarLineRecord(int revision, int style, int repeatCount, bool systemBreak, int itemFlags) {
  TByteWriter w;
  w.Int16(2);
  if (revision >= 10) w.Byte(itemFlags);
  // Style in bits 0-5, system break in bit 7, repeat count in the high byte: style 3 with count 1
  // and a system break is 0x0183.
  w.Int16((style & 0x3F) | (systemBreak ? 0x80 : 0) | ((repeatCount & 0xFF) << 8));
  return w.bytes();
}

Bytes LyricLineImage(const std::vector<std::pair<int, std::string>>& syllables) {
  if (syllables.empty()) return {};
  TByteWriter w;
  w.Byte(0);
  for (const auto& [separator, text] : syllables) w.Byte(separator).Text(text);
  w.Byte(0);
  return w.bytes();
}

Bytes LyricsRecord(int revision, const std::vector<Bytes>& lineImages, int placement, int offset,
                   int lineCount) {
  TByteWriter w;
  w.Int16(lineCount >= 0 ? lineCount : static_cast<int>(lineImages.size()));
  if (revision >= 8) w.Int16(placement).Int16(offset);
  for (const Bytes& image : lineImages) {
    // A line with syllables stores its size twice before the image, an empty line just one zero
    // word.
    w.Int16(static_cast<int>(image.size()));
    if (image.empty()) continue;
    w.Int16(static_cast<int>(image.size())).Raw(image);
  }
  return w.bytes();
}

namespace {

void WriteScoreRecord(TByteWriter& w, const TSongSpec& s) {
  const int rev = s.Revision;
  w.Text(s.Title).Text(s.Author).Text(s.Copyright1).Text(s.Copyright2).Text(s.Comments);
  w.Text(s.LayoutOptions).Text(s.ScoreReserved);
  // The record grew at its end, so older revisions simply stop early: below 4 here, 4 and 5 after
  // the measure fields.
  if (rev < 4) return;
  w.Int16(s.MeasureNumberStyle).Int16(s.MeasureStart);
  if (rev < 6) return;
  w.Text(s.Margins).Byte(s.PageSettingA).Int16(s.ViewStaffSpace);
  if (rev >= 8) {
    for (uint8_t b : s.StaffSelection) w.Byte(b);
    w.Byte(s.OptionB);
  }
  if (rev >= 7) {
    w.Int16(s.StaffSize);
    // The number of font records is fixed by the revision and not stored. Missing fonts are filled
    // with defaults and surplus ones left out, which keeps the fields after them in place.
    const int records = rev >= 15 ? 12 : 10;
    for (int i = 0; i < records; ++i) {
      const TFontSpec font = i < static_cast<int>(s.Fonts.size()) ? s.Fonts[i] : TFontSpec{};
      w.Text(font.Face).Byte(font.Style).Int16(font.PointSize).Byte(font.CharSet);
    }
  } else {
    // Only revision 6 gets here, as earlier ones have already returned.
    w.Int16(s.OldStaffSize);
  }
  w.Byte(s.OptionByte).Byte(s.ShowStaffNames).Int16(s.PageSettingC);
}

void WriteStaff(TByteWriter& w, const TStaffSpec& st, int rev) {
  w.Text(st.Name).Text(st.Group);
  if (rev >= 9) w.Byte(st.EndingBar);
  w.Int16(st.Muted).Int16(st.Channel).Int16(st.Device);
  w.Int16(st.BankSelect).Int16(st.Bank).Int16(st.Program).Int16(st.StaffStyle);
  w.Int16(st.BoundaryTop).Int16(st.BoundaryBottom);
  if (rev >= 8) w.Int16(st.Layered);
  w.Int16(st.Transposition).Int16(st.Volume).Int16(st.Pan);
  if (rev >= 10) w.Byte(st.Color);
  if (rev >= 4) {
    w.Int16(st.HasLyrics);
    // Any nonzero value brings in the record, and nothing is written in its place if it is empty.
    if (st.HasLyrics) w.Raw(st.LyricsRecord);
  }
  w.Int16(0).Int16(0);
  // The two boundary bar lines are counted in every revision, though from revision 9 they are not
  // written: three items store a count of 5.
  const int count =
      st.ItemCountOverride >= 0 ? st.ItemCountOverride : static_cast<int>(st.Items.size()) + 2;
  w.Int16(count);
  const bool framed = rev <= 8;
  if (framed) w.Raw(st.OpeningRecord.empty() ? BarLineRecord(rev, 0) : st.OpeningRecord);
  for (const Bytes& item : st.Items) w.Raw(item);
  if (framed) w.Raw(st.ClosingRecord.empty() ? BarLineRecord(rev, 3) : st.ClosingRecord);
}

}  // namespace

Bytes WriteSong(const TSongSpec& s) {
  TByteWriter w;
  w.Text(s.Signature).Int16(s.FileKind).Text(s.Product);
  w.Int16(s.WriterVersion).Int16(s.WriterReleaseKind).Int16(s.ReservedNumber);
  w.Text(s.ReservedText).Text(s.ReservedCode);
  w.Int16(0).Int16(0).Int16(0).Int16(0);
  w.Int16(s.Revision);
  WriteScoreRecord(w, s);
  // An override changes only the stored number; every staff in the list is still written.
  const int count =
      s.StaffCountOverride >= 0 ? s.StaffCountOverride : static_cast<int>(s.Staffs.size());
  w.Int16(count);
  for (const TStaffSpec& staff : s.Staffs) WriteStaff(w, staff, s.Revision);
  return w.bytes();
}

Bytes CompressSong(const Bytes& plain) {
  static constexpr uint8_t kSignature[] = {'[', 'Q', 'L', 'Z', ']', 0};
  // The buffer starts at zlib's worst-case size. compress replaces size with the length really
  // used, and the resize below cuts off the rest.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(sizeof kSignature + size);
  std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
  if (compress(out.data() + sizeof kSignature, &size, plain.data(),
               static_cast<uLong>(plain.size())) != Z_OK)
    throw std::runtime_error("compress failed");
  out.resize(sizeof kSignature + size);
  return out;
}

Bytes TextTransferred(const Bytes& bytes) {
  Bytes out;
  for (uint8_t b : bytes) {
    // A line feed that already follows a CR gets another one, so 13 10 becomes 13 13 10.
    if (b == 10) out.push_back(13);
    out.push_back(b);
  }
  return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; it can
  // also report buffered data that failed to reach the disk.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace ql::test
