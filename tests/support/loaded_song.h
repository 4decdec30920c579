#pragma once

// Loading writer-made song files in tests: the bytes go to a file of the test's directory,
// which is then loaded as the player loads a song.

#include <memory>
#include <string>

#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"

namespace ql::test {

struct TLoadedSong {
  std::unique_ptr<TMusicScore> Score;
  TLoadInfo Info;
};

inline TLoadedSong LoadSongBytes(const TTempDir& dir, const Bytes& bytes,
                                 const std::string& name = "song.qlc") {
  const std::string path = dir.File(name);
  WriteFile(path, bytes);
  TLoadedSong loaded;
  loaded.Score = LoadSong(path.c_str(), loaded.Info);
  return loaded;
}

}  // namespace ql::test
