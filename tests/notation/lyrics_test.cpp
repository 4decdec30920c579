/*
 * Checks that lyric text kept as a flat byte image can be walked syllable by syllable and handed
 * out to the notes of a staff. A helper turns pairs of separator and text into such an image, and
 * a cursor attached to it steps both ways and stops at either end. The matching test builds a
 * staff and a lyric line side by side and asks for the syllable at each item, so skipped notes and
 * a line that runs out both show up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/lyrics.h"
#include "song_writer.h"

namespace ql {
namespace {

TLyricText Line(const std::vector<std::pair<int, std::string>>& syllables) {
  test::Bytes image = test::LyricLineImage(syllables);
  // The size is read before the move, because image may be empty once its bytes have been handed
  // over.
  const int length = static_cast<int>(image.size());
  return TLyricText(std::move(image), length);
}

TEST(LyricCursor, WalksTheSyllablesOfALine) {
  // The number in each pair reads back as the separator: 1 as kSyllableFirst, 45 as
  // kSyllableHyphen, 32 as kSyllableNewWord.
  const TLyricText line = Line({{1, "Glo"}, {45, "ri"}, {32, "a"}});
  TLyricCursor cursor;
  cursor.AttachLine(&line, 0);
  ASSERT_TRUE(cursor.HasSyllable());
  EXPECT_EQ(cursor.SyllableText(), "Glo");
  EXPECT_EQ(cursor.SyllableSeparator(), kSyllableFirst);
  cursor.NextSyllable();
  EXPECT_EQ(cursor.SyllableText(), "ri");
  EXPECT_EQ(cursor.SyllableSeparator(), kSyllableHyphen);
  cursor.NextSyllable();
  EXPECT_EQ(cursor.SyllableText(), "a");
  EXPECT_EQ(cursor.SyllableSeparator(), kSyllableNewWord);
  EXPECT_EQ(cursor.SyllableNumber(), 2);
  cursor.NextSyllable();
  EXPECT_FALSE(cursor.HasSyllable());
  EXPECT_EQ(cursor.SyllableText(), "");
  cursor.NextSyllable();  // at the end nothing moves
  EXPECT_EQ(cursor.SyllableNumber(), 3);

  cursor.PreviousSyllable();
  EXPECT_EQ(cursor.SyllableText(), "a");
  cursor.MoveToSyllable(0);
  EXPECT_EQ(cursor.SyllableText(), "Glo");
  cursor.PreviousSyllable();  // the first has none before it
  EXPECT_EQ(cursor.SyllableNumber(), 0);
  EXPECT_EQ(cursor.SyllableText(), "Glo");

  cursor.AttachLine(&line, 1);
  EXPECT_EQ(cursor.SyllableText(), "ri");
  cursor.AttachLine(&line, 7);  // past the end: stops at the end
  EXPECT_FALSE(cursor.HasSyllable());
  EXPECT_EQ(cursor.SyllableNumber(), 3);
}

TEST(LyricCursor, EmptyAndDamagedLinesHaveNoRunawaySyllables) {
  const TLyricText empty;
  TLyricCursor cursor;
  cursor.AttachLine(&empty, 0);
  EXPECT_FALSE(cursor.HasSyllable());
  cursor.NextSyllable();
  cursor.PreviousSyllable();
  EXPECT_EQ(cursor.SyllableNumber(), 0);

  // A record whose text runs to the end of the buffer without its NUL.
  const TLyricText cut(test::Bytes{0, 1, 'l', 'a', 'a'}, 5);
  cursor.AttachLine(&cut, 0);
  // The length of 5 ends the text here, so the next step lands on the end of the line.
  EXPECT_EQ(cursor.SyllableText(), "laa");
  cursor.NextSyllable();
  EXPECT_FALSE(cursor.HasSyllable());
  cursor.MoveToSyllable(100);
  EXPECT_FALSE(cursor.HasSyllable());
}

}  // namespace
}  // namespace ql

#include "notation/lyric_matching.h"
#include "staff_builder.h"

namespace ql {
namespace {

TEST(LyricMatching, NotesTakeSyllablesInOrder) {
  test::TStaffBuilder b;
  b.Note(0);                                                 // 1: "Ky"
  b.Note(0, kDurationQuarter, test::Bit(TSongNote::TieIn));  // 2: tied in, none
  // TieIn alone would skip this note, as it does item 2; kSyllableAlways overrides it.
  b.Note(1, kDurationQuarter, test::Bit(TSongNote::TieIn))
      .SetLyricSyllable(kSyllableAlways);  // 3: "ri"
  b.Rest();                                // 4: rests take none
  b.Note(2);                               // 5: "e"
  b.Note(3);                               // 6: the line has run out
  TStaffLyrics lyrics;
  test::Bytes image = test::LyricLineImage({{1, "Ky"}, {45, "ri"}, {45, "e"}});
  const int length = static_cast<int>(image.size());
  lyrics.Lines.push_back(std::make_unique<TLyricText>(std::move(image), length));

  // Item 0 is there before the first added note and takes nothing, so the added items count from
  // 1.
  const char* expected[] = {"", "Ky", "", "ri", "", "e", ""};
  TRelNtnIdx at(b.Staff.get());
  for (int i = 0; i <= 6; ++i) {
    at.MoveTo(i);
    EXPECT_EQ(SyllableAt(lyrics, 0, at), expected[i]) << "item " << i;
  }
  EXPECT_EQ(SyllableAt(lyrics, 3, at), "");  // no such line
}

}  // namespace
}  // namespace ql
