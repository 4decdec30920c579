#include <gtest/gtest.h>

#include <memory>

#include "notation/bar_line.h"
#include "notation/staff.h"

namespace ql {
namespace {

// A stand-in item with a chosen type, duration and play-order jump, so that the staff's
// walks can be checked before the real item classes are involved.
class TProbeItem : public TNotatedItem {
 public:
  TProbeItem(int type, int duration, int jumpTo = -1, int jumps = 0)
      : Type(type), Duration(duration), JumpTo(jumpTo), JumpsLeft(jumps) {}
  int GetItemType() const override { return Type; }
  int GetDuration() const override { return Duration; }
  bool IsDurational() const override { return Duration > 0; }
  int NextPlayIndex(TStaffPlayState&, const TMusicStaff&, int index) override {
    if (JumpsLeft > 0) {
      --JumpsLeft;
      return JumpTo;
    }
    return index + 1;
  }

 private:
  int Type;
  int Duration;
  int JumpTo;
  int JumpsLeft;
};

// Builds a staff whose real items are the given ones, between the two boundary bars.
void Fill(TMusicStaff& staff, std::initializer_list<TProbeItem*> items) {
  for (TProbeItem* item : items)
    staff.InsertItem(std::unique_ptr<TNotatedItem>(item), staff.LastIndex());
}

TEST(MusicStaff, NewStaffHasOnlyItsBoundaryBars) {
  TMusicStaff staff;
  ASSERT_EQ(staff.ItemCount(), 2);
  auto* first = dynamic_cast<TBarLineData*>(staff.GetItem(0));
  auto* last = dynamic_cast<TBarLineData*>(staff.GetItem(1));
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->BarStyle, kBarSingle);
  EXPECT_EQ(first->RepeatCount, 1);
  EXPECT_EQ(last->BarStyle, kBarSectionClose);
  EXPECT_STREQ(staff.StaffName, "Staff");
  EXPECT_STREQ(staff.GroupName, "Standard");
  EXPECT_EQ(staff.Volume, 127);
  EXPECT_EQ(staff.StereoPan, 64);
  EXPECT_EQ(staff.BoundaryTop, -12);
  EXPECT_EQ(staff.BoundaryBottom, 12);
  EXPECT_FALSE(staff.AuditPending);
}

TEST(MusicStaff, IndexesOutsideTheStaffAndBoundaryBarsAreProtected) {
  TMusicStaff staff;
  Fill(staff, {new TProbeItem(kMusicNoteItem, 192)});
  EXPECT_EQ(staff.GetItem(-1), nullptr);
  EXPECT_EQ(staff.GetItem(staff.ItemCount()), nullptr);
  EXPECT_FALSE(staff.DeleteItem(0));
  EXPECT_FALSE(staff.DeleteItem(staff.LastIndex()));
  EXPECT_EQ(staff.ItemCount(), 3);
  EXPECT_TRUE(staff.DeleteItem(1));
  EXPECT_EQ(staff.ItemCount(), 2);
}

TEST(MusicStaff, EndingBarStylesTheClosingBar) {
  struct Case {
    int EndingBar;
    int Style;
    int Visibility;
  };
  const Case cases[] = {
      {0, kBarSectionClose, kVisibilityDefault}, {1, kBarMasterRepeatClose, kVisibilityDefault},
      {2, kBarSingle, kVisibilityDefault},       {3, kBarDouble, kVisibilityDefault},
      {4, kBarSingle, kVisibilityNever},         {9, kBarSectionClose, kVisibilityDefault}};
  for (const Case& c : cases) {
    TMusicStaff staff;
    staff.SetEndingBar(4);  // leaves the bar hidden, which restyling must undo
    staff.SetEndingBar(c.EndingBar);
    auto* bar = dynamic_cast<TBarLineData*>(staff.GetItem(staff.LastIndex()));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->BarStyle, c.Style) << "ending bar " << c.EndingBar;
    EXPECT_EQ(bar->Visibility, c.Visibility) << "ending bar " << c.EndingBar;
    EXPECT_EQ(staff.EndingBar, c.EndingBar);
  }
}

TEST(MusicStaff, SetBoundariesKeepsTheStaffItself) {
  TMusicStaff staff;
  staff.SetBoundaries(-3, 3);
  EXPECT_EQ(staff.BoundaryTop, -7);
  EXPECT_EQ(staff.BoundaryBottom, 7);
  staff.SetBoundaries(-20, 30);
  EXPECT_EQ(staff.BoundaryTop, -20);
  EXPECT_EQ(staff.BoundaryBottom, 30);
}

TEST(MusicStaff, SearchesStayInsideTheBoundaryBars) {
  TMusicStaff staff;  // 0 bar, 1 clef, 2 note, 3 key, 4 note, 5 bar
  Fill(staff, {new TProbeItem(kClefItem, 0), new TProbeItem(kMusicNoteItem, 192),
               new TProbeItem(kKeyItem, 0), new TProbeItem(kMusicNoteItem, 96)});
  EXPECT_EQ(staff.NextItemOfType(0, kKeyItem, 1), 3);
  EXPECT_EQ(staff.NextItemOfType(3, kKeyItem, 1), 5);  // none further: stops at the edge
  EXPECT_EQ(staff.NextItemOfType(4, kClefItem, -1), 1);
  EXPECT_EQ(staff.NextItemOfType(1, kClefItem, -1), 0);
  EXPECT_EQ(staff.NextDurational(0, 1), 2);
  EXPECT_EQ(staff.NextDurational(2, 1), 4);
  EXPECT_EQ(staff.NextDurational(4, 1), 5);
  EXPECT_EQ(staff.NextDurational(2, -1), 0);
  EXPECT_EQ(staff.CountOfType(kMusicNoteItem), 2);
  EXPECT_EQ(staff.CountOfType(kBarLineItem), 2);
}

TEST(MusicStaff, TicksAndIndexesConvertBothWays) {
  TMusicStaff staff;  // notes of 192, 96, 384 at indexes 1..3; starts at 0, 192, 288
  Fill(staff, {new TProbeItem(kMusicNoteItem, 192), new TProbeItem(kMusicNoteItem, 96),
               new TProbeItem(kMusicNoteItem, 384)});
  EXPECT_EQ(staff.DurationBetween(3, 1, 0), 288);
  EXPECT_EQ(staff.DurationBetween(1, 3, 288), 0);
  EXPECT_EQ(staff.DurationBetween(99, 1, 0), 672);  // clamped to the closing bar
  EXPECT_EQ(staff.DurationBetween(0, 3, 288), 0);

  EXPECT_EQ(staff.IndexAtTicks(0, 3, 288), 0);
  EXPECT_EQ(staff.IndexAtTicks(288, 3, 288), 3);
  EXPECT_EQ(staff.IndexAtTicks(200, 1, 0), 3);    // forward: the first item starting at or after
  EXPECT_EQ(staff.IndexAtTicks(5000, 1, 0), 4);   // stops at the closing bar
  EXPECT_EQ(staff.IndexAtTicks(200, 4, 672), 2);  // back: the item holding the time
  EXPECT_EQ(staff.IndexAtTicks(10, 3, 288), 1);
}

TEST(MusicStaff, SignaturesBeforeFollowsPlayOrderAndCountsFirstVisitsOnly) {
  // 0 bar, 1 clef, 2 time, 3 key, 4 clef, 5 jump back to 3 once, 6 note, 7 bar.
  // Played: 0 1 2 3 4 5 3 4 5 6 ...; the second visit of 3 must not make the key the
  // latest again after the clef at 4.
  TMusicStaff staff;
  Fill(staff, {new TProbeItem(kClefItem, 0), new TProbeItem(kTimeSignatureItem, 0),
               new TProbeItem(kKeyItem, 0), new TProbeItem(kClefItem, 0),
               new TProbeItem(kBarLineItem, 0, 3, 1), new TProbeItem(kMusicNoteItem, 192)});
  TSignatureIndexes found = staff.SignaturesBefore(6);
  EXPECT_EQ(found.Clef, 4);
  EXPECT_EQ(found.Key, 3);
  EXPECT_EQ(found.TimeSignature, 2);

  TSignatureIndexes none = TMusicStaff().SignaturesBefore(1);
  EXPECT_EQ(none.Clef, -1);
  EXPECT_EQ(none.Key, -1);
  EXPECT_EQ(none.TimeSignature, -1);
}

TEST(MusicStaff, SignaturesBeforeEndsOnAPlayOrderThatNeverArrives) {
  TMusicStaff staff;  // an item that jumps back to itself for ever
  Fill(staff, {new TProbeItem(kClefItem, 0), new TProbeItem(kBarLineItem, 0, 2, 1 << 30)});
  EXPECT_EQ(staff.SignaturesBefore(3).Clef, 1);
}

TEST(MusicStaff, FullnessAndDefaultVelocities) {
  TMusicStaff staff;
  EXPECT_EQ(staff.FreeCapacity(), 11998);
  while (staff.ItemCount() <= TMusicStaff::kFullAbove) {
    EXPECT_FALSE(staff.IsFull());
    Fill(staff, {new TProbeItem(kMusicNoteItem, 1)});
  }
  EXPECT_TRUE(staff.IsFull());

  const int expected[] = {10, 30, 45, 60, 75, 92, 108, 127};
  for (int level = 0; level < 8; ++level)
    EXPECT_EQ(TMusicStaff::DefaultVelocity(level), expected[level]);
  EXPECT_EQ(TMusicStaff::DefaultVelocity(8), 0);
  EXPECT_EQ(TMusicStaff::DefaultVelocity(-1), 0);
}

}  // namespace
}  // namespace ql
