#pragma once

#include <string>
#include <vector>

#include "session/practice/practice_settings.h"

namespace ql {

class TMusicScore;

constexpr int kRehearsalBalanceDefault = 35;  // the other voices, in percent
constexpr int kRehearsalPan = 88;             // the voice's place: a little right of centre

// One rehearsal track: a voice (a staff, or the two staffs of a grand staff) at full volume
// and a little to one side, the rest of the song softer.
struct TRehearsalTrack {
  std::string VoiceName;  // the first staff's name, as info prints it
  std::string FileName;   // "TITLE - VOICE.EXT"
  TPracticeSettings Settings;
};

// The tracks of a song, one a voice in the order of the staffs, each with the practice
// settings given (tempo, range...) and its own mix. The names are safe as file names in a
// folder: no folder separator, no leading dot, no control character; names that would be
// the same are told apart by a number.
std::vector<TRehearsalTrack> RehearsalTracks(const TMusicScore& score, const std::string& title,
                                             const TPracticeSettings& base, int balancePercent,
                                             const std::string& extension);

// A text as one file name: separators, control characters and a leading dot replaced.
std::string FileNameSafe(const std::string& text);

}  // namespace ql
