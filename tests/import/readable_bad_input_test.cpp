#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "import/readable/file_notes.h"
#include "import/readable/onset_grid.h"
#include "notation_checks.h"
#include "readable_files.h"

namespace ql::test::readable {
namespace {

// Every staff the readable conversion makes is within what a staff holds, its bars add up
// to its time signatures and its ties join equal notes.
void ExpectSoundStaffs(const TConverted& converted) {
  ASSERT_GE(converted.Staffs(), 1);
  EXPECT_LE(converted.Staffs(), kMaxImportedStaffs);
  for (int i = 0; i < converted.Staffs(); ++i) {
    auto& staff = const_cast<TMusicStaff&>(converted.Staff(i));
    SCOPED_TRACE(staff.StaffName);
    EXPECT_LE(staff.ItemCount(), TMusicStaff::kMaxItems);
    EXPECT_EQ(BarProblem(staff), "");
    EXPECT_EQ(TieProblem(staff), "");
  }
}

TEST(ReadableBadInput, NotesAtTheLargestTicks) {
  // Delta times of 0x0FFFFFFF take the notes to the largest tick a file can reach; moving
  // them onto a grid or a third there must not leave the range of the ticks.
  TSmfTrackWriter track;
  for (int i = 0; i < 9; ++i) track.Text(0x0FFFFFFF, 1, "A");
  track.NoteOn(0, 0, 60, 90).NoteOff(10, 0, 60).NoteOn(0, 0, 64, 90).EndOfTrack();
  const TConverted converted = Readable(WriteSmf(0, 192, {track.bytes()}));
  ASSERT_EQ(converted.Staffs(), 1);
  EXPECT_LE(converted.Staff(0).ItemCount(), TMusicStaff::kMaxItems);
}

TEST(ReadableBadInput, SignaturesOffTheBarLines) {
  // Signatures where the file puts them, off the bar lines and between the thirds of a
  // beat: the bars stay where the conversion draws their lines, and no triplet is parted.
  const struct {
    const char* Name;
    uint32_t SignatureAt;
    int Beats;
    std::vector<TNote> Notes;
  } kCases[] = {
      {"the same meter again inside a beat of triplets",
       277,
       4,
       {{233, 61, 2967}, {293, 48, 2875}}},
      {"a shorter meter late in a bar", 600, 3,
       Line({60, 62, 64, 65, 67, 69, 71, 72}, 64, 64, 384)},
      {"a longer meter early in a bar", 96, 5, Line({60, 64, 67, 72, 67, 64}, 64, 64)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TSmfTrackWriter conductor;
    TimeSignature(conductor, 0, 4, 2);
    TimeSignature(conductor, c.SignatureAt, c.Beats, 2).EndOfTrack();
    ExpectSoundStaffs(Readable(WriteSmf(1, 192, {conductor.bytes(), Track(c.Notes).bytes()})));
  }
}

// The shapes that would show a step growing faster than the notes it keeps (they run in a
// fraction of a second; a step that compares every note with every other takes minutes).
TEST(ReadableBadInput, ManyNotesInOneBar) {
  // 100,000 notes struck within one 4/4 bar on every key of the piano.
  TSmfTrackWriter track;
  uint32_t seed = 777;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  std::vector<uint32_t> starts;
  for (int i = 0; i < 100000; ++i) starts.push_back(next(768));
  std::sort(starts.begin(), starts.end());
  uint32_t now = 0;
  for (const uint32_t start : starts) {
    track.NoteOn(start - now, 0, 21 + static_cast<int>(next(88)), 90);
    now = start;
  }
  track.NoteOff(768 - now, 0, 60).EndOfTrack();
  ExpectSoundStaffs(Readable(WriteSmf(0, 192, {track.bytes()})));
}

TEST(ReadableBadInput, ManyOpenNotesInOneLongBar) {
  // A bar of 99 whole notes holding 10,000 chromatic notes that the line leaves open (it
  // stays on each): every one is weighed against the accidentals of its whole bar.
  TSmfTrackWriter conductor;
  TimeSignature(conductor, 0, 99, 0).EndOfTrack();
  std::vector<TNote> notes;
  for (uint32_t i = 0; i < 10000; ++i)
    notes.push_back({i * 6, 61 + static_cast<int>(i / 2 % 2) * 2, 6});
  ExpectSoundStaffs(Readable(WriteSmf(1, 192, {conductor.bytes(), Track(notes).bytes()})));
}

TEST(ReadableBadInput, AsManyTracksAsAFileNames) {
  // 65,535 tracks of one note each: the staffs stop at the limit.
  std::vector<SmfBytes> tracks;
  for (int i = 0; i < 65535; ++i) {
    TSmfTrackWriter track;
    track.NoteOn(static_cast<uint32_t>(i % 16) * 48, i % 16, 40 + i % 48, 90)
        .NoteOff(96, i % 16, 40 + i % 48)
        .EndOfTrack();
    tracks.push_back(track.bytes());
  }
  const TConverted converted = Readable(WriteSmf(1, 192, tracks));
  EXPECT_EQ(converted.Staffs(), kMaxImportedStaffs);
  ExpectSoundStaffs(converted);
}

TEST(ReadableBadInput, NotesPastWhatAStaffHolds) {
  // A staff fills with rests on its way to a note far beyond what it holds: the notes left
  // out for lying past that point take the same rests with them wherever they lie, and a
  // melody long enough to fill its staff is written as far as without them.
  const int past = ReadNotesEnd();
  const auto staffWith = [](const std::vector<TNote>& notes) {
    const TConverted converted = Readable(OneTrackFile(notes));
    EXPECT_EQ(converted.Staffs(), 1);
    return Notes(converted.Staff(0));
  };
  const std::vector<TNote> start = Line({60, 62, 64}, 192, 192);
  std::vector<TNote> near = start;
  near.push_back({static_cast<uint32_t>(past - 20 * kPassageTicks), 67, 192});
  std::vector<TNote> far = start;
  far.push_back({static_cast<uint32_t>(past + 20 * kPassageTicks), 67, 192});
  far.push_back({static_cast<uint32_t>(past + 200 * kPassageTicks), 69, 192});
  EXPECT_EQ(staffWith(near), staffWith(far));

  std::vector<TNote> melody;
  for (int i = 0; i < 40000; ++i)
    melody.push_back({static_cast<uint32_t>(i) * 96, 60 + i % 12, 96});
  std::vector<TNote> longer = melody;
  for (int i = 0; i < 100; ++i) longer.push_back({static_cast<uint32_t>(past + i * 96), 72, 96});
  const std::string written = staffWith(melody);
  EXPECT_EQ(written, staffWith(longer));
  EXPECT_GT(std::count(written.begin(), written.end(), '|'), 1000);
}

}  // namespace
}  // namespace ql::test::readable
