// Where --bar puts the left edge: bars counted as the score numbers them when it draws them,
// from its first bar number, a pickup included and a bar line with no music after it passed.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "loaded_song.h"
#include "note_records_writer.h"
#include "session/bar_position.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql {
namespace {

constexpr int kRev = 15;

// A quarter pickup, a bar of four quarters, then a bar line directly followed by another
// (the first of them starts nothing) and a last bar of four quarters.
test::Bytes PickupSong(int measureStart) {
  const test::Bytes quarter = test::MusicNoteRecord(kRev, 0);
  const test::Bytes bar = test::BarLineRecord(kRev, 0);
  test::TStaffSpec staff;
  staff.Items = {quarter, bar, quarter, quarter, quarter, quarter,
                 bar,     bar, quarter, quarter, quarter, quarter};
  test::TSongSpec song;
  song.MeasureStart = measureStart;
  song.Staffs = {staff};
  return test::WriteSong(song);
}

TEST(BarPosition, BarsStartWhereTheirDrawnNumbersStand) {
  struct Case {
    int MeasureStart;
    int Bar;
    std::optional<int> Ticks;
  };
  const Case cases[] = {
      {1, 1, 0}, {1, 2, 192}, {1, 3, 960}, {1, 4, std::nullopt}, {1, 0, std::nullopt},
      {0, 0, 0}, {0, 1, 192}, {0, 2, 960}, {0, 3, std::nullopt}, {10, 12, 960},
  };
  test::TTempDir dir;
  for (const Case& c : cases) {
    const test::TLoadedSong loaded = test::LoadSongBytes(dir, PickupSong(c.MeasureStart));
    ASSERT_TRUE(loaded.Score);
    const TMusicStaff& staff = *loaded.Score->GetStaff(0);
    EXPECT_EQ(BarStartTicks(staff, loaded.Score->MeasureStart, c.Bar), c.Ticks)
        << "first bar " << c.MeasureStart << ", bar " << c.Bar;
    const TBarRange bars = BarsOf(staff, loaded.Score->MeasureStart);
    EXPECT_EQ(bars.First, c.MeasureStart);
    EXPECT_EQ(bars.Last, c.MeasureStart + 2);
  }
}

TEST(BarPosition, AStaffWithoutMusicHasOnlyItsFirstBar) {
  test::TTempDir dir;
  test::TSongSpec song;
  song.Staffs = {test::TStaffSpec{}};
  const test::TLoadedSong loaded = test::LoadSongBytes(dir, test::WriteSong(song));
  ASSERT_TRUE(loaded.Score);
  const TMusicStaff& staff = *loaded.Score->GetStaff(0);
  EXPECT_EQ(BarStartTicks(staff, 1, 1), 0);
  EXPECT_EQ(BarStartTicks(staff, 1, 2), std::nullopt);
  EXPECT_EQ(BarsOf(staff, 1).Last, 1);
}

}  // namespace
}  // namespace ql
