#include "songfile/song_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "notation/audit.h"
#include "notation/bar_line.h"
#include "notation/fixed_text.h"
#include "platform/ui_services.h"
#include "songfile/item_reader.h"
#include "songfile/lyrics_record.h"
#include "songfile/read_context.h"
#include "songfile/record_io.h"
#include "songfile/zlib_in_stream.h"
#include "streams/file_stream.h"

namespace ql {

namespace {

constexpr const char* kAcceptedProducts[] = {"Quillor", "Quillor Composer"};

bool IsAcceptedProduct(const char* name) {
  for (const char* accepted : kAcceptedProducts)
    if (std::strcmp(name, accepted) == 0) return true;
  return false;
}

// Without a receiver nothing is formatted; a text longer than 159 characters is cut.
void Report(const TLoadProgress& progress, const char* format, auto... args) {
  if (!progress) return;
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  progress(text);
}

std::unique_ptr<TMusicScore> NewEmptySong() {
  auto score = std::make_unique<TMusicScore>();
  score->AddStaff(std::make_unique<TMusicStaff>());
  return score;
}

}  // namespace

std::unique_ptr<TMusicScore> LoadSong(const char* path, TLoadInfo& info,
                                      const TLoadProgress& progress) {
  TQLBusyCursor busy;
  info = TLoadInfo{};
  // Set before opening, so a file that cannot be opened is reported as not being a song file.
  info.Status = kLoadNotSongFile;
  TQLTFStream file(kStreamRead | kStreamShareRead, path);
  if (!file.IsOpen()) return nullptr;
  return ReadSongFile(file, info, progress);
}

std::unique_ptr<TMusicScore> ReadSongFile(TQLTStream& source, TLoadInfo& info,
                                          const TLoadProgress& progress) {
  info = TLoadInfo{};
  info.Status = kLoadNotSongFile;
  std::unique_ptr<TQLTZLibInStream> inflating;
  const bool compressed = IsCompressed(source);
  if (compressed)
    inflating = std::make_unique<TQLTZLibInStream>(&source, false);
  else
    source.Rewind();
  TQLTStream& stream = inflating ? static_cast<TQLTStream&>(*inflating) : source;
  if (stream.Failed()) return nullptr;

  std::unique_ptr<TMusicScore> score = ReadSong(stream, info, progress);
  const bool read = info.Status == kLoadComplete || info.Status == kLoadOlderRevision;
  // The song can read well while the compressed data around it does not end properly, so a good
  // status is lowered to damaged after the check.
  if (score && inflating && read && !inflating->EndsIntact()) info.Status = kLoadDamaged;
  // A plain file that loaded completely stays plain when saved; compressed ones, and those of an
  // older revision or damaged, are marked for compressed saving.
  if (score) score->SetSaveCompressed(compressed || info.Status != kLoadComplete);
  return score;
}

std::unique_ptr<TMusicScore> ReadSong(TQLTStream& stream, TLoadInfo& info,
                                      const TLoadProgress& progress) {
  info = TLoadInfo{};
  info.Status = kLoadNotSongFile;

  // A file of fewer than two bytes gives a new song with one staff instead of a failure. The
  // header values are filled in by hand, and 326 stands for version 1.70.
  if (stream.Size() < 2) {
    info.Status = kLoadEmptyFile;
    CopyText(info.ProductName, "Quillor Composer");
    info.WriterVersion = 326;
    info.WriterReleaseKind = 2;
    return NewEmptySong();
  }

  char text[128];
  ReadText(stream, text);
  // Up to here the status is still not-a-song, so a wrong signature needs no status of its own.
  if (stream.Failed() || std::strcmp(text, kSongSignature) != 0) return nullptr;

  if (ReadSignedWord(stream) > 0) {
    info.Status = kLoadBadFileKind;
    return nullptr;
  }

  ReadText(stream, text);
  const std::size_t length = std::strlen(text);
  // The product name must stand in brackets with at least one character between them, and at most
  // 30 characters in all. "[Quillor]" passes and is stored as "Quillor" once both brackets are
  // dropped.
  if (length > 30 || length < 3 || text[0] != '[' || text[length - 1] != ']') return nullptr;
  text[length - 1] = 0;
  CopyText(info.ProductName, text + 1);

  info.WriterVersion = ReadSignedWord(stream);
  info.WriterReleaseKind = ReadSignedWord(stream);
  ReadSignedWord(stream);  // reserved number
  ReadText(stream, text);  // reserved text
  char code[32];
  ReadText(stream, code);  // reserved code
  // These four words are read and dropped to bring the stream to the format revision.
  for (int i = 0; i < 4; ++i) ReadSignedWord(stream);

  // Checked after the version fields, so info already names the writer when the product is
  // refused.
  if (!IsAcceptedProduct(info.ProductName)) {
    info.Status = kLoadUnknownProduct;
    return nullptr;
  }

  const int revision = ReadSignedWord(stream);
  if (revision > kCurrentFormatRevision) {
    info.Status = kLoadNewerFormat;
    return nullptr;
  }
  // A negative revision predates every layout; it reads as the oldest.
  TReadContext context;
  context.Revision = revision < 0 ? 0 : revision;

  auto score = std::make_unique<TMusicScore>();
  ReadScoreRecord(*score, stream, context);
  const int staffCount = ReadSignedWord(stream);
  // A zero or negative count reads no staffs. After a failure the staff being read is still added
  // and the loop then stops.
  for (int i = 0; i < staffCount && !stream.Failed(); ++i) {
    auto staff = std::make_unique<TMusicStaff>();
    ReadStaff(*staff, stream, context, progress);
    score->Staffs.push_back(std::move(staff));  // the selection comes from the file
  }

  // Files before revision 8 store no staff selection, so the group of the first staff is selected
  // in its place.
  if (context.Revision < 8 && score->StaffCount() > 0)
    score->SelectGroup(score->GetStaff(0)->GroupName);

  score->SetOlderRevision(context.Revision != kCurrentFormatRevision);
  info.Status = score->OlderRevision() ? kLoadOlderRevision : kLoadComplete;
  // A failed stream overrides both good statuses, yet the score read so far is still returned.
  if (stream.Failed()) info.Status = kLoadDamaged;

  // Callers get a score with at least one staff even if the file held none.
  if (score->StaffCount() == 0) score->AddStaff(std::make_unique<TMusicStaff>());
  // Each staff was audited as it was read, and staffs do not depend on each other, so
  // only a staff still marked out of date needs it again.
  AuditScore(*score, false);
  return score;
}

void ReadScoreRecord(TMusicScore& score, TQLTStream& stream, TReadContext& context) {
  const int revision = context.Revision;
  ReadText(stream, score.Title);
  ReadText(stream, score.Author);
  ReadText(stream, score.Copyright1);
  ReadText(stream, score.Copyright2);
  ReadText(stream, score.Comments);

  // These defaults stand for files whose revision does not store the settings.
  score.StaffSelection.ClearAll();
  score.StaffSelection.Set(0);
  score.SetLayoutOptionA(true);
  score.SetProportionalSpacing(true);
  score.SetLayoutOptionB(false);

  char text[128];
  ReadText(stream, text);  // layout options
  if (revision >= 6) {
    if (text[0] == 'N') score.SetLayoutOptionA(false);
    // The first character is tested because an empty string leaves the second one unset. "YN"
    // keeps layout option A and turns proportional spacing off.
    if (text[0] != 0 && text[1] == 'N') score.SetProportionalSpacing(false);
  }
  ReadText(stream, text);  // reserved text
  if (revision < 4) return;

  score.MeasureNumberStyle = ReadSignedWord(stream);
  score.MeasureStart = ReadSignedWord(stream);
  if (revision < 6) return;

  char margins[80];
  ReadText(stream, margins);
  // A margin that the text does not supply keeps the value it had before.
  std::sscanf(margins, "%f %f %f %f", &score.Margins[0], &score.Margins[1], &score.Margins[2],
              &score.Margins[3]);
  score.PageSettingA = ReadSignedByte(stream);
  score.ViewStaffSpace = ReadSignedWord(stream);
  // Values above 5 from older revisions move down by one: 6 becomes 5, while 5 stays 5.
  if (revision < kCurrentFormatRevision && score.ViewStaffSpace > 5) score.ViewStaffSpace -= 1;

  if (revision >= 8) {
    for (int byte = 0; byte < 32; ++byte) {
      const uint8_t bits = ReadByte(stream);
      // The 32 bytes hold 256 flags, lowest bit first, so bit 2 of byte 1 is staff 10. Clear bits
      // are written too, which replaces the default selection of staff 0.
      for (int bit = 0; bit < 8; ++bit) score.StaffSelection.Set(byte * 8 + bit, bits & (1 << bit));
    }
    score.SetLayoutOptionB(ReadByte(stream) & 1);
  }

  if (revision >= 7)
    ReadFontBlock(score.Fonts, stream, context);
  else
    score.SetStaffSize(MulDiv(ReadSignedWord(stream), 8, 5));

  score.SetStoredOption(ReadByte(stream) & 1);
  score.ShowStaffNames = ReadSignedByte(stream);
  score.PageSettingC = ReadSignedWord(stream);
}

void ReadFontBlock(TMusicFontsData& fonts, TQLTStream& stream, TReadContext& context) {
  fonts.StaffSize = ReadSignedWord(stream);
  // Revision 15 stores two more fonts than before; for older files the last two keep their present
  // values.
  const int records = context.Revision >= 15 ? 12 : 10;
  for (int i = 0; i < records; ++i) {
    TFontRecord& font = fonts.Fonts[i];
    ReadText(stream, font.FaceName);
    font.Style = ReadByte(stream) & (kFontBold | kFontItalic);
    font.PointSize = ReadWord(stream);
    font.CharSet = ReadByte(stream);
  }
}

void ReadStaffRecord(TMusicStaff& staff, TQLTStream& stream, TReadContext& context) {
  const int revision = context.Revision;
  ReadText(stream, staff.StaffName);
  ReadText(stream, staff.GroupName);
  // The byte is taken from the stream only where the revision stores it; otherwise the ending bar
  // is 0.
  staff.EndingBar = revision >= 9 ? ReadByte(stream) : 0;
  staff.Muted = ReadSignedWord(stream);
  staff.Channel = ReadSignedWord(stream);
  staff.Device = ReadSignedWord(stream);
  staff.Patch.BankSelect = ReadSignedWord(stream);
  staff.Patch.Bank = ReadSignedWord(stream);
  staff.Patch.Program = ReadSignedWord(stream);
  staff.StaffStyle = static_cast<TStaffStyle>(ReadSignedWord(stream));

  const int top = ReadSignedWord(stream);
  // A top above -4 is replaced by -10 and one below -150 is held at -150: -3 gives -10, -4 stays,
  // -200 gives -150.
  staff.BoundaryTop = top > -4 ? -10 : (top < -150 ? -150 : top);
  const int bottom = ReadSignedWord(stream);
  // The mirror of the top: 3 gives 10, 4 stays, 200 gives 150.
  staff.BoundaryBottom = bottom < 4 ? 10 : (bottom > 150 ? 150 : bottom);

  staff.LayerWithNext = revision >= 8 ? ReadSignedWord(stream) : 0;
  staff.Transposition = ReadSignedWord(stream);
  staff.Volume = ReadSignedWord(stream);
  staff.StereoPan = ReadSignedWord(stream);
  staff.StaffColor = revision >= 10 ? ReadByte(stream) : 0;
}

void ReadStaff(TMusicStaff& staff, TQLTStream& stream, TReadContext& context,
               const TLoadProgress& progress) {
  const int revision = context.Revision;
  staff.Items.clear();
  ReadStaffRecord(staff, stream, context);

  staff.Lyrics.reset();
  // From revision 4 a word says whether a lyrics record follows, and it must be consumed even when
  // it is zero.
  if (revision >= 4 && ReadSignedWord(stream) != 0)
    staff.Lyrics = ReadLyricsRecord(stream, context);

  ReadSignedWord(stream);
  ReadSignedWord(stream);
  // The stored count includes the two boundary bar lines, so a count of 12 means 10 items between
  // them.
  const int count = ReadSignedWord(stream);
  Report(progress, " Loading %s:%s (%d items)", staff.GroupName, staff.StaffName, count - 2);

  // The count is clamped because a damaged file may hold a negative or huge one, and the cast
  // would turn a negative into an enormous reservation.
  staff.Items.reserve(static_cast<std::size_t>(std::clamp(count, 2, TMusicStaff::kMaxItems)));
  staff.Items.push_back(std::make_unique<TBarLineData>(kBarSingle, 1));
  const bool framed = revision <= 8;  // old files store the two boundary bar lines too
  // The stored opening bar line is read to pass over it and then dropped, since the staff already
  // has one made here.
  if (framed && !stream.Failed()) ReadItem(stream, context);

  for (int i = 0; i < count - 2 && !stream.Failed(); ++i) {
    // No staff holds more than the limit; a record that claims more is damaged, and
    // reading on would only let memory grow.
    if (staff.ItemCount() + 1 >= TMusicStaff::kMaxItems) {
      stream.SetError();
      break;
    }
    std::unique_ptr<TNotatedItem> item = ReadItem(stream, context);
    // An item that cannot be read leaves no known place to go on from, so the stream is failed and
    // the load ends as damaged.
    if (!item) {
      stream.SetError();
      break;
    }
    staff.Items.push_back(std::move(item));
  }

  // Added even after a failure, so a partly read staff still has both boundary bar lines when it
  // is audited.
  auto closing = std::make_unique<TBarLineData>();
  TMusicStaff::StyleEndingBar(*closing, staff.EndingBar);
  staff.Items.push_back(std::move(closing));
  if (framed && !stream.Failed()) ReadItem(stream, context);

  Report(progress, " Auditing %s", staff.StaffName);
  AuditStaff(staff);
}

}  // namespace ql
