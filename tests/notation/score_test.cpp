/*
 * Checks how a score holds its staffs and keeps the data that depends on them in step. Adding a
 * staff also selects it, and detaching one closes the gap in both the list and the selection bits.
 * Names are looked up by text and made unique within 24 characters, by comparing a staff with the
 * others already in the score. The remaining tests cover starting values, the text fonts derived
 * from the staff size, and the packed flag word.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "notation/score.h"

namespace ql {
namespace {

// strcpy does not check sizes, so callers must pass texts that fit the fields of TMusicStaff; the
// longest name used here has 24 characters.
std::unique_ptr<TMusicStaff> NamedStaff(const char* name, const char* group = "Standard") {
  auto staff = std::make_unique<TMusicStaff>();
  std::strcpy(staff->StaffName, name);
  std::strcpy(staff->GroupName, group);
  return staff;
}

TEST(MusicScore, NewScoreDefaults) {
  TMusicScore score;
  EXPECT_EQ(score.StaffCount(), 0);
  EXPECT_EQ(score.ScoreFlags, 0x54);
  EXPECT_TRUE(score.StaffSelection.Get(0));
  EXPECT_EQ(score.StaffSelection.CountSet(), 1);
  EXPECT_EQ(score.MeasureStart, 1);
  EXPECT_EQ(score.ViewStaffSpace, 8);
  EXPECT_FLOAT_EQ(score.Margins[3], 0.5f);
  EXPECT_EQ(score.Fonts.StaffSize, 16);
  EXPECT_EQ(score.GetStaff(0), nullptr);
  EXPECT_EQ(score.GetStaff(-1), nullptr);
}

TEST(MusicScore, StaffSizeSetsEveryTextFont) {
  struct Case {
    int Size;
    int Points[kFontCount];
  };
  // Font 0 is five eighths of the staff size, rounded, and font 2 is nine twentieths. Fonts 1 and
  // 6 to 11 are half the size with the fraction dropped, so 13 gives 6 and -13 gives -6. Fonts 3
  // to 5 keep 24, 12 and 8 at each size.
  const Case cases[] = {
      {16, {10, 8, 7, 24, 12, 8, 8, 8, 8, 8, 8, 8}},
      {13, {8, 6, 6, 24, 12, 8, 6, 6, 6, 6, 6, 6}},  // 65/8 = 8.125, 117/20 = 5.85
      {12, {8, 6, 5, 24, 12, 8, 6, 6, 6, 6, 6, 6}},  // 60/8 = 7.5 rounds away from zero
      {-13, {-8, -6, -6, 24, 12, 8, -6, -6, -6, -6, -6, -6}},
  };
  for (const Case& c : cases) {
    TMusicFontsData fonts;
    fonts.SetStaffSize(c.Size);
    for (int i = 0; i < kFontCount; ++i) {
      EXPECT_EQ(fonts.Fonts[i].PointSize, c.Points[i]) << "size " << c.Size << " font " << i;
      EXPECT_STREQ(fonts.Fonts[i].FaceName, "Times New Roman");
    }
  }
  TMusicFontsData fonts;
  EXPECT_EQ(fonts.Fonts[kFontStaffItalic].Style, kFontBold | kFontItalic);
  EXPECT_EQ(fonts.Fonts[kFontStaffBold].Style, kFontBold);
  EXPECT_EQ(fonts.Fonts[kFontPageTitle].Style, kFontBold);
  EXPECT_EQ(fonts.Fonts[kFontStaffLyric].Style, 0);
  EXPECT_EQ(fonts.Fonts[kFontUser1].Style, 0);
}

TEST(MusicScore, StaffListKeepsTheSelectionInStep) {
  TMusicScore score;
  score.AddStaff(NamedStaff("A"));
  score.AddStaff(NamedStaff("B"));
  score.AddStaff(NamedStaff("C"));
  score.StaffSelection.Clear(1);  // A and C selected
  std::unique_ptr<TMusicStaff> detached = score.DetachStaff(0);
  ASSERT_NE(detached, nullptr);
  EXPECT_STREQ(detached->StaffName, "A");
  EXPECT_EQ(score.StaffCount(), 2);
  // The bits 1, 0, 1 become 0, 1 when the first is removed, and the vacated bit 2 is cleared.
  EXPECT_FALSE(score.StaffSelection.Get(0));  // was B's bit
  EXPECT_TRUE(score.StaffSelection.Get(1));   // was C's bit
  EXPECT_FALSE(score.StaffSelection.Get(2));
  EXPECT_EQ(score.DetachStaff(5), nullptr);
  EXPECT_EQ(score.IndexOfStaff(detached.get()), -1);
  EXPECT_EQ(score.IndexOfStaff(score.GetStaff(1)), 1);
}

TEST(MusicScore, FindsStaffsByNameAndSelectsGroups) {
  TMusicScore score;
  score.AddStaff(NamedStaff("Piano", "Standard"));
  score.AddStaff(NamedStaff("Voice", "Choir"));
  score.AddStaff(NamedStaff("Piano", "Choir"));
  EXPECT_EQ(score.FindStaffByName("Piano"), 0);
  EXPECT_EQ(score.FindLastStaffByName("Piano"), 2);
  EXPECT_EQ(score.FindStaffByName("piano"), -1);
  // Selecting a group replaces the selection: staff 0 was selected when it was added and loses its
  // bit here.
  score.SelectGroup("Choir");
  EXPECT_FALSE(score.StaffSelection.Get(0));
  EXPECT_TRUE(score.StaffSelection.Get(1));
  EXPECT_TRUE(score.StaffSelection.Get(2));
}

TEST(MusicScore, SelectionHasNoBitsBeyondItsSize) {
  TMusicScore score;
  // Only bits 0 to 254 can be set, so the last two of the 257 staffs stay unselected.
  for (int i = 0; i < 257; ++i) score.AddStaff(std::make_unique<TMusicStaff>());
  EXPECT_TRUE(score.StaffSelection.Get(254));
  EXPECT_FALSE(score.StaffSelection.Get(255));
  EXPECT_FALSE(score.StaffSelection.Get(-1));
  EXPECT_EQ(score.StaffSelection.CountSet(), 255);
}

TEST(MusicScore, UniqueStaffNames) {
  TMusicScore score;
  score.AddStaff(NamedStaff("Piano"));
  score.AddStaff(NamedStaff("Piano-2"));
  score.AddStaff(NamedStaff("Piano"));
  // Staff 0 still has "Piano" and staff 1 holds "Piano-2", so the first free number is 3.
  score.EnsureUniqueStaffName(*score.GetStaff(2));
  EXPECT_STREQ(score.GetStaff(2)->StaffName, "Piano-3");

  // The only staff with its name keeps it; an empty name becomes "Staff".
  score.EnsureUniqueStaffName(*score.GetStaff(0));
  EXPECT_STREQ(score.GetStaff(0)->StaffName, "Piano");
  score.AddStaff(NamedStaff(""));
  score.EnsureUniqueStaffName(*score.GetStaff(3));
  EXPECT_STREQ(score.GetStaff(3)->StaffName, "Staff");

  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 24 characters
  score.AddStaff(NamedStaff(longName.c_str()));
  score.AddStaff(NamedStaff(longName.c_str()));
  score.EnsureUniqueStaffName(*score.GetStaff(5));
  EXPECT_EQ(std::string(score.GetStaff(5)->StaffName), longName.substr(0, 22) + "-2");
}

TEST(MusicScore, UniqueStaffNamesWidenTheCounter) {
  TMusicScore score;
  const std::string base = "ABCDEFGHIJKLMNOPQRSTUVWX";
  // Each staff is renamed before the next is added, so its number is the index plus one. The base
  // gives up a character whenever the number gains a digit: 22 + 2, 21 + 3 and 20 + 4 all make 24.
  for (int i = 0; i < 102; ++i) {
    score.AddStaff(NamedStaff(base.c_str()));
    score.EnsureUniqueStaffName(*score.GetStaff(i));
  }
  EXPECT_EQ(std::string(score.GetStaff(0)->StaffName), base);
  EXPECT_EQ(std::string(score.GetStaff(8)->StaffName), base.substr(0, 22) + "-9");
  EXPECT_EQ(std::string(score.GetStaff(9)->StaffName), base.substr(0, 21) + "-10");
  EXPECT_EQ(std::string(score.GetStaff(99)->StaffName), base.substr(0, 20) + "-100");
  EXPECT_EQ(std::string(score.GetStaff(101)->StaffName), base.substr(0, 20) + "-102");
  for (int i = 0; i < score.StaffCount(); ++i)
    EXPECT_LE(std::strlen(score.GetStaff(i)->StaffName), 24u);
}

TEST(MusicScore, FlagAccessorsTouchOnlyTheirBit) {
  TMusicScore score;
  score.SetOlderRevision(true);
  score.SetSaveCompressed(true);
  score.SetLayoutOptionB(true);
  score.SetProportionalSpacing(false);
  // 0x54 already holds 0x04, so setting that bit changes nothing; the word ends as 0x96, with 0x40
  // cleared by SetProportionalSpacing.
  EXPECT_EQ(score.ScoreFlags, (0x54 | 0x02 | 0x04 | 0x80) & ~0x40);
  EXPECT_TRUE(score.StoredOption());
  EXPECT_FALSE(score.LayoutOptionA());
}

}  // namespace
}  // namespace ql
