/*
 * Writes songs from a TSongSpec, changes, cuts or compresses their bytes, and checks the score and
 * the TLoadInfo that a load gives back. The tests follow a file from front to back: header and
 * result codes, score and staff fields by revision, bar lines, then damage and compression. Most
 * go through the fixture's Load, while the last two call ReadSong and LoadSong directly. Many of
 * them read the name of a later staff or count the staffs, because that comes out right only if
 * the reader kept in step through all that lies before it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaded_song.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "recording_ui.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "streams/seg_ram_stream.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;
using test::TSongSpec;
using test::TStaffSpec;

using TLoaded = test::TLoadedSong;

// The two Load overloads form a chain: a spec is first written to bytes and then loaded like any
// other file. Tests that need damaged data call WriteSong themselves, change the result and use
// the overload for bytes.
class SongReader : public ::testing::Test {
 protected:
  TLoaded Load(const Bytes& bytes) { return test::LoadSongBytes(Dir, bytes); }
  TLoaded Load(const TSongSpec& spec) { return Load(test::WriteSong(spec)); }

  test::TTempDir Dir;
};

// The staffs get no items, so each loads with just its two boundary bars. Both belong to one
// group, and tests change single fields from here.
TSongSpec TwoStaffSong(int revision) {
  TSongSpec song;
  song.Revision = revision;
  TStaffSpec upper;
  upper.Name = "Soprano";
  upper.Group = "Choir";
  TStaffSpec lower;
  lower.Name = "Bass";
  lower.Group = "Choir";
  song.Staffs = {upper, lower};
  return song;
}

// A file of no bytes or one byte is not an error: the result is a usable song with one staff and
// its two boundary bars. The load information is filled in as well, although there was no header
// to take it from.
TEST_F(SongReader, TooShortFileIsANewEmptySong) {
  for (const Bytes& bytes : {Bytes{}, Bytes{'['}}) {
    TLoaded song = Load(bytes);
    EXPECT_EQ(song.Info.Status, kLoadEmptyFile);
    ASSERT_NE(song.Score, nullptr);
    EXPECT_EQ(song.Score->StaffCount(), 1);
    EXPECT_EQ(song.Score->GetStaff(0)->ItemCount(), 2);
    EXPECT_STREQ(song.Info.ProductName, "Quillor Composer");
    EXPECT_EQ(song.Info.WriterVersion, 326);
    EXPECT_EQ(song.Info.WriterReleaseKind, 2);
    EXPECT_TRUE(song.Score->SaveCompressed());
  }
}

TEST_F(SongReader, HeaderChecksGiveTheirResultCodes) {
  struct Case {
    const char* Name;
    // Changes one header field of an otherwise sound song, so the status can be put down to that
    // field alone.
    void (*Change)(TSongSpec&);
    int Status;
    bool HasScore;
  };
  // The product name is checked in steps. Missing brackets or a wrong length, counted with the
  // brackets, mean it is not a song file: 1 + 29 + 1 = 31 is too long and "[]" too short. At 30
  // the form is accepted, and only then is the name found to be unknown.
  const Case cases[] = {
      {"current revision", [](TSongSpec&) {}, kLoadComplete, true},
      {"older revision", [](TSongSpec& s) { s.Revision = 14; }, kLoadOlderRevision, true},
      {"short product name", [](TSongSpec& s) { s.Product = "[Quillor]"; }, kLoadComplete, true},
      {"newer revision", [](TSongSpec& s) { s.Revision = 16; }, kLoadNewerFormat, false},
      {"changed signature", [](TSongSpec& s) { s.Signature = "[Quillor Vantrol]"; },
       kLoadNotSongFile, false},
      {"positive file kind", [](TSongSpec& s) { s.FileKind = 1; }, kLoadBadFileKind, false},
      {"negative file kind", [](TSongSpec& s) { s.FileKind = -1; }, kLoadComplete, true},
      {"product of 31 characters",
       [](TSongSpec& s) { s.Product = "[" + std::string(29, 'x') + "]"; }, kLoadNotSongFile, false},
      {"product of 2 characters", [](TSongSpec& s) { s.Product = "[]"; }, kLoadNotSongFile, false},
      {"product of 30 characters",
       [](TSongSpec& s) { s.Product = "[" + std::string(28, 'x') + "]"; }, kLoadUnknownProduct,
       false},
      {"other product", [](TSongSpec& s) { s.Product = "[Other Editor]"; }, kLoadUnknownProduct,
       false},
      {"no brackets", [](TSongSpec& s) { s.Product = "Quillor Composer"; }, kLoadNotSongFile,
       false},
  };
  for (const Case& c : cases) {
    TSongSpec spec = TwoStaffSong(15);
    c.Change(spec);
    TLoaded song = Load(spec);
    EXPECT_EQ(song.Info.Status, c.Status) << c.Name;
    EXPECT_EQ(song.Score != nullptr, c.HasScore) << c.Name;
  }
}

// The product name loses its brackets on the way in, while version and release kind are passed on
// as stored.
TEST_F(SongReader, HeaderFillsTheLoadInformation) {
  TSongSpec spec = TwoStaffSong(15);
  spec.Product = "[Quillor]";
  spec.WriterVersion = 0x0150;
  spec.WriterReleaseKind = 1;
  spec.ReservedText = std::string(200, 'r');  // longer than its field: skipped whole
  TLoaded song = Load(spec);
  EXPECT_EQ(song.Info.Status, kLoadComplete);
  EXPECT_STREQ(song.Info.ProductName, "Quillor");
  EXPECT_EQ(song.Info.WriterVersion, 0x0150);
  EXPECT_EQ(song.Info.WriterReleaseKind, 1);
  // Shows that the long reserved text was stepped over to its end. Had the rest of it been read as
  // the next fields, the staff count would not come out as 2.
  EXPECT_EQ(song.Score->StaffCount(), 2);
}

// Both files are written uncompressed, so the flag on the second comes from its revision and not
// from the way it was stored.
TEST_F(SongReader, OlderRevisionSetsItsFlagAndSaveCompressed) {
  TLoaded current = Load(TwoStaffSong(15));
  EXPECT_FALSE(current.Score->OlderRevision());
  EXPECT_FALSE(current.Score->SaveCompressed());
  TLoaded older = Load(TwoStaffSong(14));
  EXPECT_TRUE(older.Score->OlderRevision());
  EXPECT_TRUE(older.Score->SaveCompressed());
}

// Every revision: each field lands where it belongs, and fields a revision does not
// carry keep the defaults.
TEST_F(SongReader, EveryRevisionReadsItsScoreAndStaffRecords) {
  for (int rev = 0; rev <= 15; ++rev) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    TSongSpec spec;
    spec.Revision = rev;
    spec.Title = "Ave verum";
    spec.Author = "W. A. Mozart";
    spec.Copyright1 = "c1";
    spec.Copyright2 = "c2";
    spec.Comments = "Slowly";
    // Turns both layout options off, while the default is on. The expectations can thus tell a
    // stored value from a default on either side of revision 6.
    spec.LayoutOptions = "NN";
    spec.MeasureNumberStyle = 2;
    spec.MeasureStart = 5;
    spec.Margins = "1.25 0.75 2 3.5";
    spec.PageSettingA = -3;
    spec.ViewStaffSpace = 12;
    // Bits 1 and 2, so the first staff is not selected and the next two are. The song has only two
    // staffs, yet the third bit is expected to be kept.
    spec.StaffSelection[0] = 0x06;
    spec.OptionB = 1;
    spec.StaffSize = 20;
    // Only the first font is given, with all style bits set. It lands in the staff italic slot,
    // and the bold slot checked below must still hold its default face.
    spec.Fonts = {{"Garamond", 0xFF, 11, 2}};
    spec.OldStaffSize = 10;
    // Zero is the opposite of what the option has when nothing is stored: StoredOption is expected
    // to be true before revision 6 and false from then on.
    spec.OptionByte = 0;
    spec.ShowStaffNames = 1;
    spec.PageSettingC = 7;
    TStaffSpec staff;
    staff.Name = "Alto";
    staff.Group = "Voices";
    staff.EndingBar = 1;
    staff.Muted = 1;
    staff.Channel = 3;
    staff.Device = 2;
    staff.BankSelect = 1;
    staff.Bank = 300;
    staff.Program = 53;
    staff.StaffStyle = 1;
    staff.BoundaryTop = -20;
    staff.BoundaryBottom = 18;
    staff.Layered = 1;
    staff.Transposition = -12;
    staff.Volume = 90;
    staff.Pan = 20;
    staff.Color = 2;
    TStaffSpec second = staff;
    second.Name = "Tenor";
    // Another group than the first staff's. Before revision 8 the group of the first staff is
    // selected, and this staff must then stay out of the selection.
    second.Group = "Other";
    spec.Staffs = {staff, second};

    TLoaded song = Load(spec);
    ASSERT_NE(song.Score, nullptr);
    EXPECT_EQ(song.Info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    const TMusicScore& s = *song.Score;
    EXPECT_STREQ(s.Title, "Ave verum");
    EXPECT_STREQ(s.Author, "W. A. Mozart");
    EXPECT_STREQ(s.Copyright1, "c1");
    EXPECT_STREQ(s.Copyright2, "c2");
    EXPECT_STREQ(s.Comments, "Slowly");
    EXPECT_EQ(s.LayoutOptionA(), rev < 6);
    EXPECT_EQ(s.ProportionalSpacing(), rev < 6);
    EXPECT_EQ(s.MeasureNumberStyle, rev >= 4 ? 2 : 0);
    EXPECT_EQ(s.MeasureStart, rev >= 4 ? 5 : 1);
    // The margins are one text of four numbers. Checking the first and the last shows that all
    // four were taken apart in order; without the text all are half a unit.
    EXPECT_FLOAT_EQ(s.Margins[0], rev >= 6 ? 1.25f : 0.5f);
    EXPECT_FLOAT_EQ(s.Margins[3], rev >= 6 ? 3.5f : 0.5f);
    EXPECT_EQ(s.PageSettingA, rev >= 6 ? -3 : 0);
    // Three cases: revision 15 takes the stored 12 as it is, revisions 6 to 14 load one less, and
    // earlier ones carry no value and keep 8.
    EXPECT_EQ(s.ViewStaffSpace, rev == 15 ? 12 : (rev >= 6 ? 11 : 8));
    // From revision 8 the selection is stored; before, the first staff's group is chosen.
    EXPECT_EQ(s.StaffSelection.Get(0), rev < 8);
    EXPECT_EQ(s.StaffSelection.Get(1), rev >= 8);
    EXPECT_EQ(s.StaffSelection.Get(2), rev >= 8);
    EXPECT_EQ(s.LayoutOptionB(), rev >= 8);
    const TFontRecord& italic = s.Fonts.Fonts[kFontStaffItalic];
    if (rev >= 7) {
      EXPECT_EQ(s.Fonts.StaffSize, 20);
      EXPECT_STREQ(italic.FaceName, "Garamond");
      // 0xFF cut down to its two lowest bits.
      EXPECT_EQ(italic.Style, 3);  // only the bold and italic bits are kept
      EXPECT_EQ(italic.PointSize, 11);
      EXPECT_EQ(italic.CharSet, 2);
      EXPECT_STREQ(s.Fonts.Fonts[kFontStaffBold].FaceName, "Arial");
    } else if (rev == 6) {
      EXPECT_EQ(s.Fonts.StaffSize, 16);  // 10 * 8 / 5
      EXPECT_STREQ(italic.FaceName, "Times New Roman");
    } else {
      EXPECT_EQ(s.Fonts.StaffSize, 16);
    }
    EXPECT_EQ(s.StoredOption(), rev < 6);
    EXPECT_EQ(s.ShowStaffNames, rev >= 6 ? 1 : 0);
    EXPECT_EQ(s.PageSettingC, rev >= 6 ? 7 : 0);

    ASSERT_EQ(s.StaffCount(), 2);
    const TMusicStaff& st = *s.GetStaff(0);
    EXPECT_STREQ(st.StaffName, "Alto");
    EXPECT_STREQ(st.GroupName, "Voices");
    EXPECT_EQ(st.EndingBar, rev >= 9 ? 1 : 0);
    EXPECT_EQ(st.Muted, 1);
    EXPECT_EQ(st.Channel, 3);
    EXPECT_EQ(st.Device, 2);
    EXPECT_EQ(st.Patch.BankSelect, 1);
    EXPECT_EQ(st.Patch.Bank, 300);
    EXPECT_EQ(st.Patch.Program, 53);
    EXPECT_EQ(st.StaffStyle, 1);
    EXPECT_EQ(st.BoundaryTop, -20);
    EXPECT_EQ(st.BoundaryBottom, 18);
    EXPECT_EQ(st.LayerWithNext, rev >= 8 ? 1 : 0);
    EXPECT_EQ(st.Transposition, -12);
    EXPECT_EQ(st.Volume, 90);
    EXPECT_EQ(st.StereoPan, 20);
    EXPECT_EQ(st.StaffColor, rev >= 10 ? 2 : 0);
    ASSERT_EQ(st.ItemCount(), 2);
    auto* closing = dynamic_cast<TBarLineData*>(st.GetItem(1));
    ASSERT_NE(closing, nullptr);
    // The closing bar is made from EndingBar. From revision 9 the stored 1 gives a master repeat
    // close; before that the field is absent and the default is a section close.
    EXPECT_EQ(closing->BarStyle, rev >= 9 ? kBarMasterRepeatClose : kBarSectionClose);
    EXPECT_STREQ(s.GetStaff(1)->StaffName, "Tenor");
  }
}

// The spec asks for twelve fonts, but the last one to come back is index 9; 10 and 11 keep their
// default face. A reader that expected twelve records here would take them out of the fields that
// follow.
TEST_F(SongReader, FontBlockBeforeRevision15HasTenRecords) {
  TSongSpec spec = TwoStaffSong(14);
  spec.Fonts.assign(12, {"Courier", 1, 9, 0});
  TLoaded song = Load(spec);
  ASSERT_EQ(song.Info.Status, kLoadOlderRevision);
  EXPECT_STREQ(song.Score->Fonts.Fonts[9].FaceName, "Courier");
  EXPECT_STREQ(song.Score->Fonts.Fonts[10].FaceName, "Times New Roman");
  EXPECT_STREQ(song.Score->Fonts.Fonts[11].FaceName, "Times New Roman");
}

TEST_F(SongReader, ViewStaffSpaceOfOlderRevisionsIsOneLess) {
  struct Case {
    int Revision, Stored, Loaded;
  };
  // The step down stops at 5. In revision 14 a stored 6 becomes 5, and a stored 5 stays 5 and does
  // not become 4. Revision 15 is loaded unchanged.
  for (const Case& c : {Case{14, 6, 5}, Case{15, 6, 6}, Case{14, 5, 5}, Case{6, 9, 8}}) {
    TSongSpec spec = TwoStaffSong(c.Revision);
    spec.ViewStaffSpace = c.Stored;
    EXPECT_EQ(Load(spec).Score->ViewStaffSpace, c.Loaded) << "revision " << c.Revision;
  }
}

// The first character belongs to option A and the second to proportional spacing. N turns an
// option off, and a character that is missing leaves it on: "N" switches off A alone, and the
// empty text neither.
TEST_F(SongReader, LayoutOptionsLookAtTheirOwnCharacter) {
  struct Case {
    const char* Options;
    bool A, Proportional;
  };
  for (const Case& c : {Case{"NY", false, true}, Case{"YN", true, false}, Case{"N", false, true},
                        Case{"", true, true}}) {
    TSongSpec spec = TwoStaffSong(15);
    spec.LayoutOptions = c.Options;
    TLoaded song = Load(spec);
    EXPECT_EQ(song.Score->LayoutOptionA(), c.A) << '"' << c.Options << '"';
    EXPECT_EQ(song.Score->ProportionalSpacing(), c.Proportional) << '"' << c.Options << '"';
  }
}

TEST_F(SongReader, StaffBoundariesAreKeptInRange) {
  struct Case {
    int Top, Bottom, LoadedTop, LoadedBottom;
  };
  // The two ends are treated differently. A boundary nearer than 4 is replaced by 10, not raised
  // to 4, while one beyond 150 is brought back to 150. The values 4 and 150 themselves are still
  // allowed.
  for (const Case& c : {Case{-3, 3, -10, 10}, Case{-4, 4, -4, 4}, Case{-151, 151, -150, 150},
                        Case{-150, 150, -150, 150}}) {
    TSongSpec spec = TwoStaffSong(15);
    spec.Staffs[0].BoundaryTop = c.Top;
    spec.Staffs[0].BoundaryBottom = c.Bottom;
    TLoaded song = Load(spec);
    const TMusicStaff& staff = *song.Score->GetStaff(0);
    EXPECT_EQ(staff.BoundaryTop, c.LoadedTop) << c.Top;
    EXPECT_EQ(staff.BoundaryBottom, c.LoadedBottom) << c.Bottom;
  }
}

// A count of zero and a negative one both mean no staffs. The song still loads as complete and
// gets one staff with its boundary bars, so code using a loaded score can count on a first staff.
TEST_F(SongReader, ASongWithoutStaffsGetsOne) {
  for (int count : {0, -5}) {
    TSongSpec spec = TwoStaffSong(15);
    spec.Staffs.clear();
    // Written in place of the real number of staffs, which is how a negative count gets into the
    // file.
    spec.StaffCountOverride = count;
    TLoaded song = Load(spec);
    EXPECT_EQ(song.Info.Status, kLoadComplete);
    ASSERT_EQ(song.Score->StaffCount(), 1);
    EXPECT_EQ(song.Score->GetStaff(0)->ItemCount(), 2);
  }
}

TEST_F(SongReader, BarLineRecordsOfEveryRevision) {
  // Picked around the changes: 9 is the first revision without stored boundary bars, 10 brings
  // visibility and colour, and 12 the system break. The revision before each is there too.
  for (int rev : {0, 8, 9, 10, 11, 12, 15}) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    TSongSpec spec = TwoStaffSong(rev);
    // Item flags: visibility 2 (bits 0-1), colour 3 (bits 3-4), the other bits noise.
    const int flags = 0x02 | (3 << 3) | 0xE4;
    // The first bar fills all the optional fields, and the second sets a bit just outside the
    // style. The flag byte comes to 0xFE, from which 2 and 3 must be picked out.
    spec.Staffs[0].Items = {test::BarLineRecord(rev, kBarLocalRepeatClose, 3, true, flags),
                            test::BarLineRecord(rev, kBarDouble | 0x40)};
    TLoaded song = Load(spec);
    ASSERT_EQ(song.Info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    const TMusicStaff& staff = *song.Score->GetStaff(0);
    // The two written bars and the two boundary bars, in revisions that store the boundary bars
    // and in those that do not.
    ASSERT_EQ(staff.ItemCount(), 4);
    auto* repeat = dynamic_cast<TBarLineData*>(staff.GetItem(1));
    auto* plain = dynamic_cast<TBarLineData*>(staff.GetItem(2));
    ASSERT_TRUE(repeat && plain);
    EXPECT_EQ(repeat->BarStyle, kBarLocalRepeatClose);
    EXPECT_EQ(repeat->RepeatCount, 3);
    EXPECT_EQ(repeat->SystemBreak, rev >= 12);
    EXPECT_EQ(repeat->Visibility, rev >= 10 ? 2 : 0);
    EXPECT_EQ(repeat->ItemColor, rev >= 10 ? 3 : 0);
    EXPECT_EQ(plain->BarStyle, kBarDouble);  // bit 6 is not part of the style
    EXPECT_TRUE(plain->NotCounted);          // the audit: no music follows it
    EXPECT_STREQ(song.Score->GetStaff(1)->StaffName, "Bass");
  }
}

// Up to revision 8 a staff's opening and closing bars are in the file. They have to be read to
// stay in step, but the loaded staff gets bars of its own: both are written as double bars here,
// and neither style survives.
TEST_F(SongReader, OldRevisionsStoreTheBoundaryBarsAndTheyAreDiscarded) {
  TSongSpec spec = TwoStaffSong(8);
  spec.Staffs[0].OpeningRecord = test::BarLineRecord(8, kBarDouble);
  spec.Staffs[0].ClosingRecord = test::BarLineRecord(8, kBarDouble);
  spec.Staffs[0].Items = {test::BarLineRecord(8, kBarSectionOpen)};
  TLoaded song = Load(spec);
  ASSERT_EQ(song.Info.Status, kLoadOlderRevision);
  const TMusicStaff& staff = *song.Score->GetStaff(0);
  // Opening bar, the one written item, closing bar. A count of five would mean that the stored
  // boundary bars had been added as items.
  ASSERT_EQ(staff.ItemCount(), 3);
  EXPECT_EQ(static_cast<TBarLineData*>(staff.GetItem(0))->BarStyle, kBarSingle);
  EXPECT_EQ(static_cast<TBarLineData*>(staff.GetItem(1))->BarStyle, kBarSectionOpen);
  EXPECT_EQ(static_cast<TBarLineData*>(staff.GetItem(2))->BarStyle, kBarSectionClose);
  EXPECT_STREQ(song.Score->GetStaff(1)->StaffName, "Bass");
}

TEST_F(SongReader, AnUnreadableItemEndsTheLoadAsDamaged) {
  struct Case {
    const char* Name;
    Bytes Record;
  };
  // One code on either side of the valid range. Both records have a further number behind the
  // code, so there is something left to read when the code is refused.
  const Case cases[] = {{"type code above 18", test::TByteWriter().Int16(19).Int16(0).bytes()},
                        {"negative type code", test::TByteWriter().Int16(-1).Int16(0).bytes()}};
  for (const Case& c : cases) {
    TSongSpec spec = TwoStaffSong(15);
    spec.Staffs[0].Items = {test::BarLineRecord(15, kBarDouble), c.Record};
    TLoaded song = Load(spec);
    EXPECT_EQ(song.Info.Status, kLoadDamaged) << c.Name;
    ASSERT_NE(song.Score, nullptr);
    ASSERT_EQ(song.Score->StaffCount(), 1) << c.Name;  // the load stops with the first staff
    const TMusicStaff& staff = *song.Score->GetStaff(0);
    EXPECT_EQ(staff.ItemCount(), 3) << c.Name;  // the good bar and both boundary bars
    EXPECT_EQ(staff.GetItem(staff.LastIndex())->GetItemType(), kBarLineItem);
    // The file itself was uncompressed and of the current revision, which alone would leave this
    // false; the damage turns it on.
    EXPECT_TRUE(song.Score->SaveCompressed());
  }
}

TEST_F(SongReader, AStaffClaimingMoreItemsThanAStaffHoldsIsDamaged) {
  TSongSpec spec = TwoStaffSong(15);
  // Bars are used because their records are simple. The count alone exceeds what a staff may hold,
  // even before the boundary bars are added.
  spec.Staffs[0].Items.assign(12001, test::BarLineRecord(15, kBarSingle));
  TLoaded song = Load(spec);
  EXPECT_EQ(song.Info.Status, kLoadDamaged);
  EXPECT_EQ(song.Score->GetStaff(0)->ItemCount(), TMusicStaff::kMaxItems);

  // The two boundary bars count towards the limit, so 11998 items make 12000. This is the largest
  // staff that loads as complete.
  spec.Staffs[0].Items.resize(11998);  // exactly full
  TLoaded full = Load(spec);
  EXPECT_EQ(full.Info.Status, kLoadComplete);
  EXPECT_EQ(full.Score->GetStaff(0)->ItemCount(), TMusicStaff::kMaxItems);
}

// A file cut anywhere is never taken for a complete song: within the signature it is not a
// song file, and once the header is through it is a damaged song with what was read.
TEST_F(SongReader, TruncationAnywhereIsDetected) {
  TSongSpec spec = TwoStaffSong(15);
  TStaffSpec third;
  third.Name = "Third";
  third.Items = {test::BarLineRecord(15, kBarDouble), test::BarLineRecord(15, kBarDouble)};
  spec.Staffs.push_back(third);
  for (TStaffSpec& staff : spec.Staffs) staff.Items.push_back(test::BarLineRecord(15, 1));
  const Bytes whole = test::WriteSong(spec);
  // The signature's characters and its closing zero. A cut that loses only the zero still counts
  // as a cut within the signature.
  const std::size_t signatureEnd = spec.Signature.size() + 1;
  // Adds up the header in the order of the file: a two-byte number, the product name, three
  // numbers, two reserved texts, and five more numbers, each text with its closing zero. If the
  // header written by WriteSong changes, this sum has to change with it.
  const std::size_t headerEnd = signatureEnd + 2 + spec.Product.size() + 1 + 3 * 2 +
                                spec.ReservedText.size() + 1 + spec.ReservedCode.size() + 1 +
                                4 * 2 + 2;

  // Starts at 2 because shorter files count as a new empty song, which has a test of its own.
  for (std::size_t cut = 2; cut < whole.size(); ++cut) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    TLoaded song = Load(part);
    if (cut < signatureEnd) {
      EXPECT_EQ(song.Info.Status, kLoadNotSongFile) << "cut at " << cut;
    } else if (cut < headerEnd) {
      // Which code it is depends on the field that was cut: some fields are recognised as wrong,
      // while after others the data has merely run out.
      EXPECT_TRUE(song.Info.Status == kLoadNotSongFile || song.Info.Status == kLoadDamaged)
          << "cut at " << cut << ": " << song.Info.Status;
    } else {
      EXPECT_EQ(song.Info.Status, kLoadDamaged) << "cut at " << cut;
      ASSERT_NE(song.Score, nullptr) << "cut at " << cut;
      EXPECT_GE(song.Score->StaffCount(), 1);
      // Even a staff that was cut off in the middle is given its closing bar, so the last item of
      // a damaged staff is a bar line as well.
      for (const auto& staff : song.Score->Staffs)
        EXPECT_EQ(staff->GetItem(staff->LastIndex())->GetItemType(), kBarLineItem);
    }
  }
}

// The name and settings of the third staff come before its items, so by the time of the cut the
// staff exists and is kept with what it has. The two staffs before it are untouched.
TEST_F(SongReader, CutInTheThirdStaffKeepsThePartlyReadStaff) {
  TSongSpec spec = TwoStaffSong(15);
  TStaffSpec third;
  third.Name = "Third";
  third.Items.assign(3, test::BarLineRecord(15, kBarDouble));
  spec.Staffs.push_back(third);
  Bytes bytes = test::WriteSong(spec);
  bytes.resize(bytes.size() - 4);  // the last bar line record and a half
  TLoaded song = Load(bytes);
  EXPECT_EQ(song.Info.Status, kLoadDamaged);
  ASSERT_EQ(song.Score->StaffCount(), 3);
  EXPECT_STREQ(song.Score->GetStaff(2)->StaffName, "Third");
  EXPECT_EQ(song.Score->GetStaff(2)->ItemCount(), 4);  // two of three items read
}

TEST_F(SongReader, CompressedSongLoadsTheSameScore) {
  TSongSpec spec = TwoStaffSong(15);
  spec.Staffs[1].Items = {test::BarLineRecord(15, kBarLocalRepeatClose, 2)};
  const Bytes plain = test::WriteSong(spec);
  TLoaded packed = Load(test::CompressSong(plain));
  TLoaded unpacked = Load(plain);
  ASSERT_EQ(packed.Info.Status, kLoadComplete);
  // The flag remembers how the file was stored, so the same song gives true when packed and false
  // when plain.
  EXPECT_TRUE(packed.Score->SaveCompressed());
  EXPECT_FALSE(unpacked.Score->SaveCompressed());
  ASSERT_EQ(packed.Score->StaffCount(), 2);
  EXPECT_STREQ(packed.Score->GetStaff(1)->StaffName, "Bass");
  EXPECT_EQ(packed.Score->GetStaff(1)->ItemCount(), 3);
  // A value deep in the last staff, which comes out right only if the unpacked bytes are the same
  // up to there.
  EXPECT_EQ(static_cast<TBarLineData*>(packed.Score->GetStaff(1)->GetItem(1))->RepeatCount, 2);
}

TEST_F(SongReader, BrokenCompressedSongsFail) {
  const Bytes packed = test::CompressSong(test::WriteSong(TwoStaffSong(15)));
  // The mark of a compressed song and its closing zero, with no zlib data behind them.
  EXPECT_EQ(Load(Bytes{'[', 'Q', 'L', 'Z', ']', 0}).Info.Status, kLoadNotSongFile);

  Bytes truncated(packed.begin(), packed.end() - 12);
  TLoaded cut = Load(truncated);
  EXPECT_EQ(cut.Info.Status, kLoadDamaged);

  Bytes corrupt = packed;
  // XOR with a nonzero value changes the byte whatever it was, so the damage is certain. It starts
  // at 20, well behind the mark and the start of the stream.
  for (std::size_t i = 20; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5A;
  TLoaded broken = Load(corrupt);
  EXPECT_TRUE(broken.Info.Status == kLoadNotSongFile || broken.Info.Status == kLoadDamaged)
      << broken.Info.Status;
}

// Three staffs of notes, compressed: long enough that its deflate data has a middle.
Bytes PackedNotes(Bytes* plain) {
  // Gives back the packed file and puts the unpacked bytes into *plain, which must not be null.
  // There are 3 x 40 = 120 notes, with positions going round from -4 to 4.
  TSongSpec spec = TwoStaffSong(15);
  spec.Staffs.push_back(spec.Staffs[0]);
  for (TStaffSpec& staff : spec.Staffs)
    for (int n = 0; n < 40; ++n) staff.Items.push_back(test::MusicNoteRecord(15, n % 9 - 4));
  *plain = test::WriteSong(spec);
  return test::CompressSong(*plain);
}

// The song's last record ends before the zlib stream does: its end marker and check
// value come after it, and a file that lost or changed them is damaged all the same,
// with every staff that was read.
TEST_F(SongReader, CompressedSongCutOrAlteredAfterItsLastRecordIsDamaged) {
  Bytes plain;
  const Bytes packed = PackedNotes(&plain);
  ASSERT_EQ(Load(packed).Info.Status, kLoadComplete);
  // Both helpers work on a copy, so packed stays whole for the next case. cut takes its count from
  // the end, flip inverts one bit at an offset from the start.
  auto cut = [&](std::size_t bytes) { return Bytes(packed.begin(), packed.end() - bytes); };
  auto flip = [&](std::size_t at) {
    Bytes changed = packed;
    changed[at] ^= 0x01;
    return changed;
  };
  struct TCase {
    const char* Name;
    Bytes File;
    int Staffs;  // read before the damage showed; 0 for any
  };
  // A zlib stream ends with a check value of four bytes. Cutting one to four bytes therefore
  // touches only that value, and the fifth reaches into the deflate data. The song's own records
  // have all been read by then, which is why three staffs are expected.
  const TCase cases[] = {
      {"last byte cut", cut(1), 3},
      {"two bytes cut", cut(2), 3},
      {"three bytes cut", cut(3), 3},
      {"check value cut", cut(4), 3},
      {"check value and the last deflate byte cut", cut(5), 3},
      {"check value's first byte changed", flip(packed.size() - 4), 3},
      {"check value's last byte changed", flip(packed.size() - 1), 3},
      {"a byte in the middle changed", flip(packed.size() / 2), 0},
  };
  for (const TCase& c : cases) {
    TLoaded song = Load(c.File);
    EXPECT_EQ(song.Info.Status, kLoadDamaged) << c.Name;
    ASSERT_NE(song.Score, nullptr) << c.Name;
    // A change in the middle may strike in any staff, so no count can be foretold for that case.
    if (c.Staffs != 0) {
      EXPECT_EQ(song.Score->StaffCount(), c.Staffs) << c.Name;
    }
    EXPECT_TRUE(song.Score->SaveCompressed()) << c.Name;
  }
}

// Whatever byte of the zlib stream changes, the song loads as complete only when zlib
// itself would give back the very same plain bytes.
TEST_F(SongReader, NoChangedByteOfACompressedSongPassesAsComplete) {
  Bytes plain;
  const Bytes packed = PackedNotes(&plain);
  // The five characters of the compressed mark and its zero; the zlib stream begins right behind
  // them.
  constexpr std::size_t kStreamStart = 6;
  int complete = 0;
  for (std::size_t at = kStreamStart; at < packed.size(); ++at) {
    for (const int bit : {0x01, 0x10, 0x80}) {
      Bytes changed = packed;
      changed[at] ^= static_cast<uint8_t>(bit);
      // A little larger than the true size, so a slightly longer result still fits and is told
      // apart by comparison. A much longer one makes uncompress report an error, which counts as
      // different too.
      Bytes inflated(plain.size() + 16);
      // uncompress takes the room available from this variable and puts the length it wrote there,
      // so it has to be set anew for each change.
      uLongf size = static_cast<uLongf>(inflated.size());
      // zlib itself is the judge here. The comparison is made only after Z_OK, since size and
      // contents mean nothing after an error.
      const bool same =
          uncompress(inflated.data(), &size, changed.data() + kStreamStart,
                     static_cast<uLong>(changed.size() - kStreamStart)) == Z_OK &&
          Bytes(inflated.begin(), inflated.begin() + static_cast<long>(size)) == plain;
      const int status = Load(changed).Info.Status;
      if (same) {
        EXPECT_EQ(status, kLoadComplete) << "byte " << at << " bit " << bit;
        ++complete;
      } else {
        // A change inside the header may also give one of the header's own codes.
        EXPECT_TRUE(status != kLoadComplete && status != kLoadOlderRevision)
            << "byte " << at << " bit " << bit << ": status " << status;
      }
    }
  }
  // Some bits carry no information, such as the padding after the last deflate block. The bound
  // makes sure that nearly all changes went through the other branch, so the test does not pass
  // without having tried the damage.
  EXPECT_LT(complete, 10) << "hardly any change leaves the stream as it was";
}

TEST_F(SongReader, ReadSongWorksOnMemoryStreamsAndReportsProgress) {
  TSongSpec spec = TwoStaffSong(15);
  spec.Staffs[0].Items = {test::BarLineRecord(15, kBarDouble)};
  const Bytes bytes = test::WriteSong(spec);
  TQLTSegRamStream memory(2048);
  memory.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory.Rewind();
  std::vector<std::string> texts;
  TLoadInfo info;
  // The callback copies the text into a string, so the list does not depend on the reader's buffer
  // after the call returns.
  auto score = ReadSong(memory, info, [&](const char* text) { texts.emplace_back(text); });
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(info.Status, kLoadComplete);
  // Also fixes the order: a staff is loaded and audited before the next begins. The item counts
  // are those stored in the file, without the boundary bars, hence 1 and 0.
  const std::vector<std::string> expected = {" Loading Choir:Soprano (1 items)",
                                             " Auditing Soprano", " Loading Choir:Bass (0 items)",
                                             " Auditing Bass"};
  EXPECT_EQ(texts, expected);
}

TEST_F(SongReader, LoadingShowsTheWaitCursorAndFailsQuietly) {
  // Made before the first load so that it is in place to record both the failing one and the good
  // one.
  test::TRecordingUi ui;
  TLoadInfo info;
  EXPECT_EQ(LoadSong(Dir.File("missing.qlc").c_str(), info), nullptr);
  EXPECT_EQ(info.Status, kLoadNotSongFile);
  Load(TwoStaffSong(15));
  EXPECT_GE(ui.WaitCursorStarts, 2);
  // Every start of the wait cursor was matched by an end, on the way out of the failed load too.
  EXPECT_EQ(ui.WaitCursorDepth, 0);
  // The missing file is reported through info.Status alone; telling the user is left to the
  // caller.
  EXPECT_TRUE(ui.Messages.empty());
}

}  // namespace
}  // namespace ql
