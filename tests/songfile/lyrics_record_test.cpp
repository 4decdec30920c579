/*
 * Loads whole songs whose first staff carries a hand-built lyrics record and checks the lines,
 * placement and offset that come out. LoadWithLyrics writes the song with a plain second staff
 * behind the record and loads it; Syllable then looks up single syllables through a cursor. The
 * second staff is found under its name when the reader has taken exactly the record's bytes. Line
 * counts outside the limits and damaged records are tried as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "loaded_song.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;

using TLoaded = test::TLoadedSong;

TLoaded LoadWithLyrics(int revision, const Bytes& record, int hasLyrics = 1) {
  test::TSongSpec song;
  song.Revision = revision;
  test::TStaffSpec staff;
  staff.HasLyrics = hasLyrics;
  staff.LyricsRecord = record;
  test::TStaffSpec next;
  next.Name = "Next";
  song.Staffs = {staff, next};
  test::TTempDir dir;
  return test::LoadSongBytes(dir, test::WriteSong(song));
}

// Syllables count from zero: in "Ky", "ri", "e" number 2 is "e".
std::string Syllable(const TStaffLyrics& lyrics, int line, int n) {
  TLyricCursor cursor;
  cursor.AttachLine(lyrics.GetLine(line), n);
  return cursor.SyllableText();
}

TEST(LyricsRecord, EveryRevisionReadsItsLines) {
  const Bytes verse = test::LyricLineImage({{1, "Ky"}, {45, "ri"}, {45, "e"}});
  const Bytes refrain = test::LyricLineImage({{1, "A"}, {32, "men"}});
  for (int rev : {4, 7, 8, 15}) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    TLoaded song = LoadWithLyrics(rev, test::LyricsRecord(rev, {verse, {}, refrain}, 1, 3));
    ASSERT_EQ(song.Info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    const TMusicStaff& staff = *song.Score->GetStaff(0);
    ASSERT_NE(staff.Lyrics, nullptr);
    const TStaffLyrics& lyrics = *staff.Lyrics;
    ASSERT_EQ(lyrics.LineCount(), 3);
    // Revisions 7 and 8 stand on the two sides of the change: the 1 and 3 handed to the writer
    // come back from 8 on, before that both read as 0.
    EXPECT_EQ(lyrics.LyricPlacement, rev >= 8 ? 1 : 0);
    EXPECT_EQ(lyrics.LyricOffset, rev >= 8 ? 3 : 0);
    EXPECT_EQ(Syllable(lyrics, 0, 2), "e");
    EXPECT_EQ(lyrics.GetLine(0)->TextCapacity(), static_cast<int>(verse.size()));
    EXPECT_EQ(lyrics.GetLine(1)->TextCapacity(), 0);
    EXPECT_EQ(Syllable(lyrics, 1, 0), "");
    EXPECT_EQ(Syllable(lyrics, 2, 1), "men");
    EXPECT_EQ(lyrics.GetLine(3), nullptr);
    EXPECT_EQ(song.Score->GetStaff(1)->Lyrics, nullptr);
    EXPECT_STREQ(song.Score->GetStaff(1)->StaffName, "Next");
  }
}

TEST(LyricsRecord, LineCountsOutsideTheLimits) {
  TLoaded none = LoadWithLyrics(15, test::LyricsRecord(15, {}));
  ASSERT_EQ(none.Info.Status, kLoadComplete);
  ASSERT_NE(none.Score->GetStaff(0)->Lyrics, nullptr);
  EXPECT_EQ(none.Score->GetStaff(0)->Lyrics->LineCount(), 0);

  TLoaded negative = LoadWithLyrics(15, test::LyricsRecord(15, {}, 0, 0, -3));
  ASSERT_EQ(negative.Info.Status, kLoadComplete);
  EXPECT_EQ(negative.Score->GetStaff(0)->Lyrics->LineCount(), 0);

  // At most eight lines are read.
  std::vector<Bytes> lines(8, test::LyricLineImage({{1, "la"}}));
  // The record announces twelve lines but holds eight, so a reader that went on would take the
  // next bytes of the file for a ninth line.
  TLoaded eight = LoadWithLyrics(15, test::LyricsRecord(15, lines, 0, 0, 12));
  ASSERT_EQ(eight.Info.Status, kLoadComplete);
  EXPECT_EQ(eight.Score->GetStaff(0)->Lyrics->LineCount(), 8);
}

TEST(LyricsRecord, DamagedRecordsEndTheLoad) {
  const Bytes line = test::LyricLineImage({{1, "la"}});
  Bytes negativeSize = test::TByteWriter().Int16(1).Int16(0).Int16(0).Int16(-4).bytes();
  Bytes cut = test::LyricsRecord(15, {line});
  // What follows in the file moves up by two bytes and is read as the record's missing end.
  cut.resize(cut.size() - 2);
  for (const Bytes& record : {negativeSize, cut}) {
    TLoaded song = LoadWithLyrics(15, record);
    EXPECT_EQ(song.Info.Status, kLoadDamaged);
    ASSERT_NE(song.Score, nullptr);
  }
}

}  // namespace
}  // namespace ql
