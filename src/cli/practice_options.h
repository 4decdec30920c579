#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "perform/midi_buffer.h"
#include "session/open_file.h"
#include "session/practice/practice_build.h"

namespace ql::cli {

// The practice options that play, events, export-midi and render-audio share.
std::vector<TOptionSpec> WithPracticeOptions(std::vector<TOptionSpec> options);
extern const char* const kPracticeHelp;

// The practice options as given; staff names are looked up once the song is open.
struct TPracticeRequest {
  TPracticeSettings Settings;
  std::vector<std::string> Mutes;
  std::vector<std::string> Solos;
  std::vector<std::pair<std::string, int>> Volumes;

  bool Any() const {
    return !Settings.IsDefault() || !Mutes.empty() || !Solos.empty() || !Volumes.empty();
  }
  // A MIDI file needs its notation for bars and staffs.
  bool NeedsNotation() const {
    return Settings.FromBar || Settings.ToBar || !Mutes.empty() || !Solos.empty() ||
           !Volumes.empty() || Settings.Metronome || Settings.CountIn;
  }
};

// The options read and checked; none after the complaint (exit kExitUsage). endless: the
// command takes --loop 0.
std::optional<TPracticeRequest> ReadPracticeOptions(const TCommandLine& line, bool endless);

// A song opened and made ready for practice.
struct TPractisedSong {
  TOpenedFile File;
  std::unique_ptr<TMidiSongEventBuf> Events;  // what is played
  std::unique_ptr<TPracticeSource> Source;    // with practice options, or when asked for
  TPracticeSettings Settings;                 // the staffs' names resolved
  std::optional<TPracticeTimeline> Timeline;
};

// Opens the file and builds what is played: its own buffer when no practice option is
// given (and keepSource is off). kExitOk, or the exit code after the message: unusable
// file 1, a bar, range or staff the song does not have 2.
int OpenPractised(const std::string& command, const std::string& path,
                  const TPracticeRequest& request, bool keepSource, TPractisedSong& song);

// Resolves the staff names of the request against a source's staffs into settings; an
// error text when one names no staff.
std::string ResolveStaffs(const TPracticeRequest& request, const TPracticeSource& source,
                          TPracticeSettings& settings);

}  // namespace ql::cli
