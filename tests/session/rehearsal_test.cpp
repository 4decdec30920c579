// The rehearsal tracks of a song: a voice a track, a grand staff one voice, names safe as
// file names, and each track's mix.

#include "session/practice/rehearsal.h"

#include <gtest/gtest.h>

#include "notation/score.h"

namespace ql {
namespace {

std::unique_ptr<TMusicScore> Score(
    std::initializer_list<std::pair<const char*, TStaffStyle>> staffs) {
  auto score = std::make_unique<TMusicScore>();
  for (const auto& [name, style] : staffs) {
    auto staff = std::make_unique<TMusicStaff>();
    std::snprintf(staff->StaffName, sizeof staff->StaffName, "%s", name);
    staff->StaffStyle = style;
    score->Staffs.push_back(std::move(staff));
  }
  return score;
}

TEST(Rehearsal, AGrandStaffIsOneVoiceAndNamesAreFileNames) {
  const auto score = Score({{"Tenor", kStaffStandard},
                            {"Piano", kStaffUpperGrand},
                            {"Piano left", kStaffLowerGrand},
                            {"../Bass", kStaffStandard},
                            {"Tenor", kStaffStandard}});
  TPracticeSettings base;
  base.TempoPercent = 80;
  const auto tracks = RehearsalTracks(*score, ".Hymn/42", base, 35, "ogg");
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[0].FileName, "Hymn_42 - Tenor.ogg");
  EXPECT_EQ(tracks[1].FileName, "Hymn_42 - Piano.ogg");
  EXPECT_EQ(tracks[2].FileName, "Hymn_42 - .._Bass.ogg");
  EXPECT_EQ(tracks[3].FileName, "Hymn_42 - Tenor 2.ogg");
  // The piano track: both hands at full volume and to one side, the others at the balance.
  const TPracticeSettings& piano = tracks[1].Settings;
  EXPECT_EQ(piano.TempoPercent, 80);
  for (int staff = 0; staff < 5; ++staff) {
    const bool voice = staff == 1 || staff == 2;
    EXPECT_EQ(piano.MixOf(staff).VolumePercent, voice ? 100 : 35) << staff;
    EXPECT_EQ(piano.MixOf(staff).Pan, voice ? kRehearsalPan : -1) << staff;
    EXPECT_TRUE(piano.Audible(staff));
  }
  EXPECT_EQ(CheckPracticeSettings(piano), "");
}

}  // namespace
}  // namespace ql
