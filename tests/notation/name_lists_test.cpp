/*
 * Checks the fixed lists of names and labels that are looked up by list number and entry number.
 * One table pins the length and both ends of each list, and a second pins entries in between,
 * where a swap would leave the ends alone. Lookups outside a list must give "***" and not a null
 * pointer. Empty entries must keep their place, because an entry is found by its position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "notation/name_lists.h"

namespace ql {
namespace {

// The length, first and last entry of every list: a missing, doubled or shifted entry
// shows up here.
TEST(NameLists, EveryListHasItsEntries) {
  struct Case {
    int List;
    int Length;
    const char* First;
    const char* Last;
  };
  const Case cases[] = {
      {0, 8, "Printer Default", "Highlight 3"},
      {1, 4, "Standard", "Orchestral"},
      {2, 4, "Default", "Highlight 3"},
      {3, 4, "Default", "Never"},
      {4, 4, "Treble Clef", "Tenor Clef"},
      {5, 8, "Single", "Master Repeat Close"},
      {6, 5, "Section Close", "Open (hidden)"},
      {7, 10, "Coda", "D.S. al Fine"},
      {8, 7, "A", "G"},
      {9, 7, "Whole", "Sixtyfourth"},
      {10, 3, "Default", "Down"},
      {11, 3, "Default", "Never"},
      {12, 3, "Beam", "Slur1"},
      {13, 4, "Not Present", "End"},
      {14, 2, "Upward Tie", "Downward Tie"},
      {15, 6, "Accented", "Chord Mem"},
      {16, 7, "", "Default"},
      {17, 8, "Pianissimo (ppp)", "Fortissimo (fff)"},
      {18, 8, "ppp", "fff"},
      {19, 5, "Crescendo", "Sforzando"},
      {20, 5, "cresc.", "sfz"},
      {21, 18, "Tempo", "Phaser Depth"},
      {22, 18, "tempo", "phaser"},
      {23, 2, "Absolute", "Linear Sweep"},
      {24, 3, "Standard Signature", "Alla Breve"},
      {25, 6, "Eighth", "Dotted Half"},
      {26, 9, "Breath Mark", "Stringendo"},
      {27, 9, "I", "string."},
      {28, 23, "Ad Libitum", "Volta Subito"},
      {29, 23, "ad lib.", "volta subito"},
      {30, 3, "Left", "Right"},
      {31, 3, "None", "Octave Down"},
      {32, 4, "best fit", "at next note/bar"},
      {33, 4, "None", "Boxed"},
      {34, 12, "Staff Italic", "User 6"},
      {35, 2, "Bottom", "Top"},
      {36, 3, "Default", "Downward"},
      {37, 10, "", "G"},
  };
  // A list added without a row here stops the test at once; the 38 rows stand for lists 0 to 37.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kNameListCount));
  for (const Case& c : cases) {
    SCOPED_TRACE("list " + std::to_string(c.List));
    EXPECT_EQ(ListLength(c.List), c.Length);
    EXPECT_STREQ(ListName(c.List, 0), c.First);
    EXPECT_STREQ(ListName(c.List, c.Length - 1), c.Last);
    // The index equal to the length is the first one outside, so ListLength and ListName have to
    // agree on where the list ends.
    EXPECT_STREQ(ListName(c.List, c.Length), "***");
    for (int i = 0; i < c.Length; ++i)
      EXPECT_EQ(std::strchr(ListName(c.List, i), ','), nullptr) << "entry " << i;
  }
}

TEST(NameLists, OutOfRangeGivesStars) {
  // List 18 has 8 entries, so 7 is its last index and 8 the first one refused; 38 is likewise the
  // first number after the last list.
  EXPECT_STREQ(ListName(18, 7), "fff");
  EXPECT_STREQ(ListName(18, 8), "***");
  EXPECT_STREQ(ListName(18, -1), "***");
  EXPECT_STREQ(ListName(-1, 0), "***");
  EXPECT_STREQ(ListName(38, 0), "***");
  EXPECT_EQ(ListLength(38), 0);
}

// Entries that other parts of the program look up by their number.
TEST(NameLists, EntriesInsideTheLists) {
  struct Case {
    int List, Index;
    const char* Name;
  };
  const Case cases[] = {
      {kListPerformanceStyleNames, 7, "Legato"},
      {kListPerformanceStyleNames, 18, "Staccato"},
      {kListPerformanceStyleNames, 20, "Tenuto"},
      {kListControllerNames, 13, "Effects (Reverb) Depth"},
      {kListControllerLabels, 8, "data-entry-msb"},
      {kListFlowTypes, 4, "Da capo"},
      {kListPlacements, 1, "before other staff signatures"},
      {kListFontNames, 3, "Page Title Text"},
      {kListDynamicLabels, 4, "mf"},
      {kListTempoBases, 3, "Dotted Quarter"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ListName(c.List, c.Index), c.Name) << c.List;
}

// Empty placeholders are entries: they do not end their list.
TEST(NameLists, PlaceholdersKeepTheEntriesAfterThem) {
  EXPECT_STREQ(ListName(kListAccidentals, 1), "Sharp");  // accidental 0
  EXPECT_STREQ(ListName(kListAccidentals, 6), "Default");
  // Three empty entries fill 0 to 2, which puts "A" at 3. Dropping them would move the letters
  // down by three.
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(ListName(kListPaddedLetters, i), "");
  EXPECT_STREQ(ListName(kListPaddedLetters, 3), "A");
  EXPECT_STREQ(ListName(kListTempoVarianceLabels, 2), "accel.");
}

TEST(NameLists, TextsAreWindows1252) {
  // The hex escape ends at the space, which is not a hex digit; a letter from A to F in its place
  // would be read into the escape.
  EXPECT_STREQ(ListName(kListPerformanceStyleNames, 12), "Pi\xF9 mosso");
  EXPECT_STREQ(ListName(kListPerformanceStyleLabels, 12), "pi\xF9 mosso");
  // In UTF-8 the accented letter would take two bytes and the length would be 10.
  EXPECT_EQ(std::strlen(ListName(kListPerformanceStyleLabels, 12)),
            9u);  // a single byte, not UTF-8
}

}  // namespace
}  // namespace ql
