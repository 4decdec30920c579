#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "notation/song_note.h"
#include "notation/staff.h"
#include "perform/sounding_items.h"
#include "readable_files.h"

namespace ql::test {
namespace {

using namespace readable;

std::vector<int> Styles(const TConverted& converted) {
  std::vector<int> styles;
  for (int i = 0; i < converted.Staffs(); ++i) styles.push_back(converted.Staff(i).StaffStyle);
  return styles;
}

std::vector<std::string> Names(const TConverted& converted) {
  std::vector<std::string> names;
  for (int i = 0; i < converted.Staffs(); ++i) names.emplace_back(converted.Staff(i).StaffName);
  return names;
}

// Every key a staff strikes (a note tied on from the one before is not struck again).
std::multiset<int> Keys(const TMusicStaff& staff) {
  std::multiset<int> keys;
  const std::vector<TSoundingItem> items = SoundingItems(staff);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TNotatedItem& notated = *staff.GetItem(static_cast<int>(i) + 1);
    for (std::size_t n = 0; items[i].Pitched && n < items[i].Keys.size(); ++n)
      if (!notated.GetNote(static_cast<int>(n))->HasAttribute(TSongNote::TieIn))
        keys.insert(items[i].Keys[n]);
  }
  return keys;
}

std::multiset<int> Keys(const std::vector<TNote>& notes) {
  std::multiset<int> keys;
  for (const TNote& note : notes) keys.insert(note.Key);
  return keys;
}

// Two bars of a right-hand tune and of a left-hand bass under it.
const std::vector<TNote> kRight = Line({72, 74, 76, 77, 79, 77, 76, 74}, 192, 192);
const std::vector<TNote> kLeft = Line({48, 43, 45, 41}, 384, 384);
const std::vector<TNote> kHigh = Line({84, 86, 88, 89, 91, 89, 88, 86}, 192, 192);

constexpr int kUpper = kStaffUpperGrand;
constexpr int kLower = kStaffLowerGrand;
constexpr int kAlone = kStaffStandard;

TEST(ReadableGrandStaff, NeighbouringTracksOfOneKeyboardsHandsAreBraced) {
  const struct {
    const char* Name;
    std::vector<TSmfTrackWriter> Tracks;
    std::vector<int> Styles;
    std::vector<std::string> Names;
    const std::vector<TNote>& Upper;  // the notes of the first staff
  } kCases[] = {
      {"named for the hands",
       {Track(kRight, 0, 0, "Piano RH"), Track(kLeft, 0, 0, "Piano LH")},
       {kUpper, kLower},
       {"Piano", ""},
       kRight},
      {"left hand first, named only for the hands",
       {Track(kLeft, 1, -1, "left"), Track(kRight, 0, -1, "right")},
       {kUpper, kLower},
       {"Acoustic Grand Piano", ""},
       kRight},
      {"unnamed, on either side of middle C",
       {Track(kRight, 0, 0), Track(kLeft, 1, 0)},
       {kUpper, kLower},
       {"Acoustic Grand Piano", ""},
       kRight},
      {"one name twice, the lower part first",
       {Track(kLeft, 2, 0, "A.PIANO 1"), Track(kRight, 3, 0, "A.PIANO 1")},
       {kUpper, kLower},
       {"A.PIANO 1", ""},
       kRight},
      {"a harp's hands",
       {Track(kRight, 0, 46), Track(kLeft, 1, 46)},
       {kUpper, kLower},
       {"Orchestral Harp", ""},
       kRight},
      {"two pianos",
       {Track(kRight, 0, 0), Track(kLeft, 1, 1)},
       {kAlone, kAlone},
       {"Acoustic Grand Piano", "Bright Acoustic Piano"},
       kRight},
      {"strings are not hands",
       {Track(kRight, 0, 48), Track(kLeft, 1, 48)},
       {kAlone, kAlone},
       {"String Ensemble 1", "String Ensemble 1 2"},
       kRight},
      {"both above middle C",
       {Track(kHigh, 0, 0), Track(kRight, 1, 0)},
       {kAlone, kAlone},
       {"Acoustic Grand Piano", "Acoustic Grand Piano 2"},
       kHigh},
      {"two voices under names of their own",
       {Track(kRight, 0, 0, "Fugue 3"), Track(kLeft, 0, 0, "Fugue 4")},
       {kAlone, kAlone},
       {"Fugue 3", "Fugue 4"},
       kRight},
      {"both named for the right hand",
       {Track(kRight, 0, 0, "Piano right"), Track(kLeft, 1, 0, "Piano right 2")},
       {kAlone, kAlone},
       {"Piano right", "Piano right 2"},
       kRight},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File(c.Tracks));
    ASSERT_EQ(converted.Staffs(), 2);
    EXPECT_EQ(Styles(converted), c.Styles);
    EXPECT_EQ(Names(converted), c.Names);
    EXPECT_EQ(Keys(converted.Staff(0)), Keys(c.Upper));
  }
}

TEST(ReadableGrandStaff, TwoHandsInOneTrackMakeABracedPair) {
  // A bass of low fifths under a tune that comes down to meet it, in one track.
  std::vector<TNote> notes =
      Line({76, 74, 72, 71, 69, 67, 65, 64, 62, 60, 59, 57, 55, 57, 59, 60}, 192, 192);
  for (uint32_t t = 0; t < 16 * 192; t += 384) {
    notes.push_back({t, 36, 384});
    notes.push_back({t, 43, 384});
  }
  const TConverted converted = Readable(File({Track(notes, 0, 0, "Piano")}));
  ASSERT_EQ(converted.Staffs(), 2);
  EXPECT_EQ(Styles(converted), (std::vector<int>{kUpper, kLower}));
  EXPECT_EQ(Names(converted), (std::vector<std::string>{"Piano", ""}));
  EXPECT_EQ(Keys(converted.Staff(1)),
            (std::multiset<int>{36, 36, 36, 36, 36, 36, 36, 36, 43, 43, 43, 43, 43, 43, 43, 43}));
}

TEST(ReadableGrandStaff, AHandTrackThatCrossesOverIsNotSplitAgain) {
  // The left hand reaches up across the right for chords of its own: on its own it reads as
  // two hands, but beside the right hand's track it is the lower staff, whole.
  std::vector<TNote> left;
  for (uint32_t t = 0; t < 8 * 192; t += 384) {
    left.push_back({t, 36, 384});
    for (const int key : {64, 67, 72}) left.push_back({t + 192, key, 192});
  }
  const TConverted alone = Readable(File({Track(left, 0, 0, "Piano left")}));
  ASSERT_EQ(alone.Staffs(), 2);  // the fixture is two hands' worth when it stands alone

  const TConverted converted =
      Readable(File({Track(kRight, 0, 0, "Piano right"), Track(left, 0, 0, "Piano left")}));
  ASSERT_EQ(converted.Staffs(), 2);
  EXPECT_EQ(Styles(converted), (std::vector<int>{kUpper, kLower}));
  EXPECT_EQ(Names(converted), (std::vector<std::string>{"Piano", ""}));
  EXPECT_EQ(Keys(converted.Staff(0)), Keys(kRight));
  EXPECT_EQ(Keys(converted.Staff(1)), Keys(left));
}

TEST(ReadableGrandStaff, AWideMelodicLineIsNotTornAcrossStaffs) {
  // A broken chord over three octaves and back, each note ringing on under the next ones as
  // under the pedal: one line, one staff.
  const std::vector<int> up = {36, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
  std::vector<int> keys = up;
  keys.insert(keys.end(), up.rbegin() + 1, up.rend());
  keys.insert(keys.end(), up.begin() + 1, up.end());
  const std::vector<TNote> line = Line(keys, 96, 576);
  const TConverted converted = Readable(File({Track(line, 0, 0)}));
  ASSERT_EQ(converted.Staffs(), 1);
  EXPECT_EQ(Styles(converted), (std::vector<int>{kAlone}));
  EXPECT_EQ(Keys(converted.Staff(0)), Keys(line));
}

}  // namespace
}  // namespace ql::test
