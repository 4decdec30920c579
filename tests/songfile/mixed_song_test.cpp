/*
 * Builds two-staff songs of mixed item records for one revision of each layout family and loads
 * them, whole and cut short. The whole songs are compressed first, and the type code at the head
 * of each written record is compared with the type of the item loaded in its place. The cut songs
 * are written uncompressed, and just the load status is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixed_items.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;

// One revision of each family of layouts.
constexpr int kRevisionFamilies[] = {2, 4, 7, 10, 12, 14};

test::TSongSpec MixedSong(int revision, int items) {
  test::TSongSpec song;
  song.Revision = revision;
  for (unsigned seed : {1u, 2u}) {
    test::TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(seed);
    staff.Items = test::MixedItems(revision, items, seed);
    song.Staffs.push_back(staff);
  }
  return song;
}

// The type code is stored low byte first: bytes 0x02 0x01 give 2 | 256 = 258.
int TypeCodeOf(const Bytes& record) {
  return record[0] | record[1] << 8;
}

// Every record of every kind must take exactly its own bytes: one misread field would
// shift everything after it and the types would no longer match.
TEST(MixedSong, EveryRevisionFamilyReadsEveryItem) {
  for (int revision : kRevisionFamilies) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    const test::TSongSpec spec = MixedSong(revision, 300);
    test::TTempDir dir;
    const std::string path = dir.File("mixed.qlc");
    test::WriteFile(path, test::CompressSong(test::WriteSong(spec)));
    TLoadInfo info;
    auto score = LoadSong(path.c_str(), info);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(info.Status, kLoadOlderRevision);
    ASSERT_EQ(score->StaffCount(), 2);
    for (int s = 0; s < 2; ++s) {
      const TMusicStaff& staff = *score->GetStaff(s);
      const std::vector<Bytes>& records = spec.Staffs[static_cast<std::size_t>(s)].Items;
      // A loaded staff has one item before and one after those of the file, so 300 records give
      // 302 items and record i is item i + 1.
      ASSERT_EQ(staff.ItemCount(), static_cast<int>(records.size()) + 2);
      for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(staff.GetItem(static_cast<int>(i) + 1)->GetItemType(), TypeCodeOf(records[i]))
            << "item " << i + 1;
    }
  }
}

TEST(MixedSong, EveryPrefixLoadsWithoutACrash) {
  for (int revision : kRevisionFamilies) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    const Bytes whole = test::WriteSong(MixedSong(revision, 60));
    test::TTempDir dir;
    const std::string path = dir.File("prefix.qlc");
    // The complete length is left out, since it would load with the older-revision status and fail
    // the check.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      test::WriteFile(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
      TLoadInfo info;
      auto score = LoadSong(path.c_str(), info);
      ASSERT_TRUE(info.Status == kLoadEmptyFile || info.Status == kLoadNotSongFile ||
                  info.Status == kLoadDamaged)
          << "cut at " << cut << ": status " << info.Status;
    }
  }
}

}  // namespace
}  // namespace ql
