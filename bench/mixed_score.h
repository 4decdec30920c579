#pragma once

// The benchmarks' score of mixed music: many staffs of every item kind, written through the
// test-side writer, loaded and audited as the player loads a song.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "mixed_items.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

namespace ql::bench {

// tiesEndOnNextNote: each tied note ties to the next one, as written music does; without it
// the generator's ties reach the next note at the same pitch however far away.
inline std::unique_ptr<TMusicScore> MixedScore(int staffs, int itemsPerStaff,
                                               bool tiesEndOnNextNote) {
  test::TSongSpec song;
  for (int s = 0; s < staffs; ++s) {
    test::TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(s + 1);
    staff.Items = test::MixedItems(15, itemsPerStaff, static_cast<unsigned>(s + 1),
                                   {.TiesEndOnNextNote = tiesEndOnNextNote});
    song.Staffs.push_back(staff);
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ql-bench-" + std::to_string(::getpid()) + ".qlc"))
          .string();
  test::WriteFile(path, test::WriteSong(song));
  TLoadInfo info;
  auto score = LoadSong(path.c_str(), info);
  std::remove(path.c_str());
  if (score) AuditScore(*score, true);
  return score;
}

}  // namespace ql::bench
