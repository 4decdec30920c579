#pragma once

// Builds song files byte by byte, for tests only: the program reads song files and never
// writes them. Every field of every format revision can be set, so a test can produce a
// well-formed file of any revision or break it exactly where it wants.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

using Bytes = std::vector<uint8_t>;

// Little-endian field writer.
class TByteWriter {
 public:
  TByteWriter& Byte(int v);
  TByteWriter& Int16(int v);
  TByteWriter& Text(const std::string& s);  // the characters and a NUL
  TByteWriter& Raw(const Bytes& bytes);
  const Bytes& bytes() const { return Out; }

 private:
  Bytes Out;
};

struct TFontSpec {
  std::string Face = "Arial";
  int Style = 0;
  int PointSize = 10;
  int CharSet = 0;
};

struct TStaffSpec {
  std::string Name = "Staff";
  std::string Group = "Standard";
  int EndingBar = 0;
  int Muted = 0;
  int Channel = 0;
  int Device = 0;
  int BankSelect = 0;
  int Bank = 0;
  int Program = 0;
  int StaffStyle = 0;
  int BoundaryTop = -12;
  int BoundaryBottom = 12;
  int Layered = 0;
  int Transposition = 0;
  int Volume = 127;
  int Pan = 64;
  int Color = 0;
  int HasLyrics = 0;
  Bytes LyricsRecord;        // written after the has-lyrics value when it is nonzero
  std::vector<Bytes> Items;  // item records, each with its type code
  // Up to revision 8 the two boundary bar lines are stored too; these are written then.
  Bytes OpeningRecord;
  Bytes ClosingRecord;
  int ItemCountOverride = -1;  // the stored count when >= 0, else Items.size() + 2
};

struct TSongSpec {
  int Revision = 15;
  std::string Signature = "[Quillor Vantrel]";
  int FileKind = 0;
  std::string Product = "[Quillor Composer]";
  int WriterVersion = 326;
  int WriterReleaseKind = 2;
  int ReservedNumber = 0;
  std::string ReservedText = "";
  std::string ReservedCode = "";

  std::string Title = "Title";
  std::string Author = "Author";
  std::string Copyright1 = "";
  std::string Copyright2 = "";
  std::string Comments = "";
  std::string LayoutOptions = "YY";
  std::string ScoreReserved = "F2";
  int MeasureNumberStyle = 0;
  int MeasureStart = 1;
  std::string Margins = "0.5 0.5 0.5 0.5";
  int PageSettingA = 0;
  int ViewStaffSpace = 8;
  uint8_t StaffSelection[32] = {1};
  int OptionB = 0;
  int StaffSize = 16;  // font block, revision 7 on
  std::vector<TFontSpec>
      Fonts;              // written as 12 records (10 before revision 15); missing ones default
  int OldStaffSize = 10;  // revision 6 only
  int OptionByte = 1;
  int ShowStaffNames = 0;
  int PageSettingC = 0;

  std::vector<TStaffSpec> Staffs;
  int StaffCountOverride = -1;  // the stored staff count when >= 0
};

// The record of a bar line item, type code included.
Bytes BarLineRecord(int revision, int style, int repeatCount = 1, bool systemBreak = false,
                    int itemFlags = 0);

// A lyric line's buffer image: byte 0, then each syllable as its separator, its text and
// a NUL, then 0. No syllables gives an empty image, which is stored as an empty line.
Bytes LyricLineImage(const std::vector<std::pair<int, std::string>>& syllables);

// A staff's lyrics record; lineCount < 0 stores the number of images given.
Bytes LyricsRecord(int revision, const std::vector<Bytes>& lineImages, int placement = 0,
                   int offset = 0, int lineCount = -1);

// The plain song file.
Bytes WriteSong(const TSongSpec& song);

// "[QLZ]", a NUL and the zlib stream of the plain bytes.
Bytes CompressSong(const Bytes& plain);

// A file damaged by a text-mode transfer: every line feed turned into CR LF.
Bytes TextTransferred(const Bytes& bytes);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace ql::test
