/*
 * These tests build notation item records for song revisions 0 to 15 with the record writers and
 * compare what the reader returns with the values put in. Single records go through ReadRecordAs,
 * which gives the typed item or null, so a null check comes before the fields. Expected values
 * depend on the revision: a field that an older layout lacks must come back as its default. The
 * last two tests cut records short and load whole songs from disk, where a record read with the
 * wrong length would upset the items after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "item_record_reading.h"
#include "notation/bar_line.h"
#include "notation/signatures.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;
using test::ReadRecordAs;

// Visibility 2 and colour 3, with the bits that carry nothing set as well.
constexpr int kItemFlags = 0x02 | 3 << 3 | 0xE4;

// The shared flags are read from revision 10 on; older items keep zero in both fields. kItemFlags
// works out as 0xFE, so bits 0-1 give 2 and bits 3-4 give 3, whatever the other bits hold.
void ExpectItemFlags(const TNotatedItem& item, int revision) {
  EXPECT_EQ(item.Visibility, revision >= 10 ? 2 : 0) << "revision " << revision;
  EXPECT_EQ(item.ItemColor, revision >= 10 ? 3 : 0) << "revision " << revision;
}

TEST(SignatureRecords, ClefOfEveryRevision) {
  for (int rev = 0; rev <= 15; ++rev) {
    // The octave word 0x0701 has a high byte of 7 that must be dropped, leaving a shift of 1.
    // Before revision 4 the shift is not read and stays 0.
    auto clef = ReadRecordAs<TClefData>(
        rev, test::ClefRecord(rev, {.ItemFlags = kItemFlags, .ClefType = 2, .OctaveWord = 0x0701}));
    ASSERT_NE(clef, nullptr);
    ExpectItemFlags(*clef, rev);
    EXPECT_EQ(clef->ClefType, kClefAlto);
    EXPECT_EQ(clef->OctaveShift, rev >= 4 ? 1 : 0) << rev;  // the low byte only
  }
}

TEST(SignatureRecords, UnknownClefsAreTreble) {
  // 4 is one past the tenor clef and -1 lies below the range. 0x0102 would pass as an alto clef if
  // just its low byte 2 were looked at, so the whole word has to be compared.
  for (int type : {4, -1, 0x0102}) {
    auto clef = ReadRecordAs<TClefData>(15, test::ClefRecord(15, {.ClefType = type}));
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->ClefType, kClefTreble) << type;
  }
}

TEST(SignatureRecords, KeyOfEveryRevision) {
  // 0x8012 sets the top bit, so a signed 16-bit field would turn it negative and fail the
  // comparison. The previous signature differs from the current one, which shows up swapped
  // fields; it is read from revision 3.
  const test::TKeyFields fields = {.ItemFlags = kItemFlags,
                                   .Flats = 0x8012,
                                   .Sharps = 0x0024,
                                   .ClefInForce = 3,
                                   .PreviousFlats = 0x0002,
                                   .PreviousSharps = 0x0064};
  for (int rev = 0; rev <= 15; ++rev) {
    auto key = ReadRecordAs<TKeyData>(rev, test::KeyRecord(rev, fields));
    ASSERT_NE(key, nullptr);
    ExpectItemFlags(*key, rev);
    EXPECT_EQ(key->Flats, 0x8012);  // all 16 bits
    EXPECT_EQ(key->Sharps, 0x0024);
    EXPECT_EQ(key->ClefInForce, kClefTenor);
    EXPECT_EQ(key->PreviousFlats, rev >= 3 ? 0x0002 : 0) << rev;
    EXPECT_EQ(key->PreviousSharps, rev >= 3 ? 0x0064 : 0) << rev;
  }
  // A clef in force outside the known range falls back to treble, as the type of a clef item does.
  auto key = ReadRecordAs<TKeyData>(15, test::KeyRecord(15, {.ClefInForce = 4}));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ClefInForce, kClefTreble);
}

TEST(SignatureRecords, TimeSignatureRanges) {
  struct Case {
    int Revision, Beats, BeatValue, StyleWord;
    int ReadBeats, ReadValue, ReadStyle, Ticks;
  };
  // A beat lasts 768 >> BeatValue ticks: value 3 gives 96, so three beats make 288. 99 beats are
  // accepted, while the rows with 100 or more come back as 4 beats of value 2, or 4 * 192 = 768.
  // The style word 0xFF12 is cut down to 2. The last two rows differ in revision alone: the style
  // is read from revision 3.
  const Case cases[] = {
      {15, 150, 9, 0, 4, 2, 0, 768},
      {15, 3, 3, 0, 3, 3, 0, 288},
      {15, 99, 5, 0, 99, 5, 0, 99 * 24},
      {15, 100, 6, 0, 4, 2, 0, 768},
      {15, 0xFFFF, 0xFFFF, 0, 4, 2, 0, 768},  // unsigned: no negative counts
      // The style stands beside the numbers; it does not bring 4/4 or 2/2 with it.
      {15, 3, 3, kSignatureCommonTime, 3, 3, kSignatureCommonTime, 288},
      {15, 6, 3, 0xFF12, 6, 3, 2, 576},
      {3, 2, 1, kSignatureAllaBreve, 2, 1, kSignatureAllaBreve, 768},
      {2, 2, 1, kSignatureAllaBreve, 2, 1, kSignatureStandard, 768},
  };
  for (const Case& c : cases) {
    const Bytes record = test::TimeSignatureRecord(
        c.Revision, {.Beats = c.Beats, .BeatValue = c.BeatValue, .StyleWord = c.StyleWord});
    auto signature = ReadRecordAs<TTimeSignatureData>(c.Revision, record);
    ASSERT_NE(signature, nullptr);
    SCOPED_TRACE("revision " + std::to_string(c.Revision) + " " + std::to_string(c.Beats) + "/" +
                 std::to_string(c.BeatValue));
    EXPECT_EQ(signature->Beats, c.ReadBeats);
    EXPECT_EQ(signature->BeatValue, c.ReadValue);
    EXPECT_EQ(signature->SignatureStyle, c.ReadStyle);
    EXPECT_EQ(signature->BarTicks(), c.Ticks);
  }
}

TEST(SignatureRecords, EndingKeepsItsLowByte) {
  for (int rev : {0, 9, 10, 15}) {
    // 0x0185 loses its high byte and leaves 0x85, which is bits 0, 2 and 7. In the label these
    // become "1.", "3." and "D.", after a leading space.
    auto ending = ReadRecordAs<TSpecialEnding>(
        rev, test::SpecialEndingRecord(rev, {.ItemFlags = kItemFlags, .Endings = 0x0185}));
    ASSERT_NE(ending, nullptr);
    ExpectItemFlags(*ending, rev);
    EXPECT_EQ(ending->Endings, 0x85);
    EXPECT_EQ(ending->Label(), " 1.3.D.");
  }
}

TEST(SignatureRecords, BarLineSystemBreakFromRevision12) {
  for (int rev : {11, 12}) {
    // The break is requested in both records, but revision 11 must leave it false. The bar style
    // is read the same way on either side of the change.
    auto bar = ReadRecordAs<TBarLineData>(rev, test::BarLineRecord(rev, kBarDouble, 1, true));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->SystemBreak, rev >= 12) << rev;
    EXPECT_EQ(bar->BarStyle, kBarDouble);
  }
}

TEST(SignatureRecords, EveryCutRecordFails) {
  // Record layouts differ between revisions, so the cuts are tried on the layout of each revision
  // in turn.
  for (int rev = 0; rev <= 15; ++rev) {
    test::ExpectEveryCutFails(rev, test::ClefRecord(rev, {}), "clef");
    test::ExpectEveryCutFails(rev, test::KeyRecord(rev, {}), "key");
    test::ExpectEveryCutFails(rev, test::TimeSignatureRecord(rev, {}), "time signature");
    test::ExpectEveryCutFails(rev, test::SpecialEndingRecord(rev, {}), "ending");
    test::ExpectEveryCutFails(rev, test::BarLineRecord(rev, kBarDouble), "bar line");
  }
}

// Whole songs of every revision holding each signature, a repeat and an ending: the items
// come back in order and the song loads as complete.
TEST(SignatureRecords, SongsOfEveryRevisionLoadTheirSignatures) {
  test::TTempDir dir;
  for (int rev = 0; rev <= 15; ++rev) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    test::TSongSpec spec;
    spec.Revision = rev;
    test::TStaffSpec staff;
    staff.Items = {test::ClefRecord(rev, {.ClefType = kClefBass, .OctaveWord = 2}),
                   test::KeyRecord(rev, {.Flats = 0x12}),
                   test::TimeSignatureRecord(rev, {.Beats = 3, .BeatValue = 2}),
                   test::BarLineRecord(rev, kBarMasterRepeatOpen),
                   test::SpecialEndingRecord(rev, {.Endings = 2}),
                   test::BarLineRecord(rev, kBarMasterRepeatClose)};
    spec.Staffs = {staff, test::TStaffSpec{}};
    const std::string path = dir.File("song.qlc");
    test::WriteFile(path, test::WriteSong(spec));
    TLoadInfo info;
    auto score = LoadSong(path.c_str(), info);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    ASSERT_EQ(score->StaffCount(), 2);
    const TMusicStaff& read = *score->GetStaff(0);
    // Six stored items plus the opening and closing bar lines, which the loader supplies itself.
    // The stored items therefore start at index 1.
    ASSERT_EQ(read.ItemCount(), 8);
    const int types[] = {kBarLineItem, kClefItem,          kKeyItem,     kTimeSignatureItem,
                         kBarLineItem, kSpecialEndingItem, kBarLineItem, kBarLineItem};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read.GetItem(i)->GetItemType(), types[i]) << i;
    EXPECT_EQ(static_cast<TClefData*>(read.GetItem(1))->ClefType, kClefBass);
    EXPECT_EQ(static_cast<TClefData*>(read.GetItem(1))->OctaveShift, rev >= 4 ? 2 : 0);
    EXPECT_EQ(static_cast<TKeyData*>(read.GetItem(2))->Flats, 0x12);
    EXPECT_EQ(static_cast<TTimeSignatureData*>(read.GetItem(3))->BarTicks(), 576);
    EXPECT_EQ(static_cast<TSpecialEnding*>(read.GetItem(5))->Endings, 2);
    // The empty second staff holds just its two boundary bars.
    EXPECT_EQ(score->GetStaff(1)->ItemCount(), 2);
  }
}

}  // namespace
}  // namespace ql
