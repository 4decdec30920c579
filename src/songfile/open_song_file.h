#pragma once

#include <memory>
#include <string>

#include "notation/score.h"
#include "songfile/load_info.h"

namespace ql {

// "1.70", "1.70 Beta 1", "1.70 Preview 1": the writer's version as the player names it.
std::string VersionText(const TLoadInfo& info);

struct TOpenedSong {
  std::unique_ptr<TMusicScore> Score;  // none when the file could not be used
  TLoadInfo Info;
  bool Repaired = false;  // a damaged copy was repaired and loaded instead
};

// The player's way of opening a song file: load it, offer to repair a file damaged by a
// text-mode transfer, and tell the person through the installed front end when it cannot
// be used. The messages name shownPath when one is given (the stream that path is a copy of).
TOpenedSong OpenSongFile(const std::string& path, const std::string& shownPath = {});

}  // namespace ql
