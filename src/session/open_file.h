#pragma once

#include <memory>
#include <string>

#include "import/midi_conversion_options.h"
#include "midifile/smf_data.h"
#include "notation/score.h"
#include "perform/midi_buffer.h"
#include "platform/progress_receiver.h"
#include "session/file_kind.h"
#include "songfile/load_info.h"

namespace ql {

struct TOpenRequest {
  // A MIDI file is converted to notation; without it only its data and events are read
  // (a song file always comes with its score, which it plays from).
  bool Notation = true;
  // Filled with what the song plays, after a good open only: a song file's performance,
  // a MIDI file's own events.
  TMidiSongEventBuf* Events = nullptr;
  // Told how far the reading of a MIDI file got, and asked whether to stop: a progress
  // dialog's Cancel. The conversion that follows reports to the front end's long task.
  TProgressReceiver* Progress = nullptr;
  // How a MIDI file becomes notation: exact (the default) or readable.
  TMidiConversionOptions Conversion = {};
  // The overflow warning, and the one of staffs left out, are shown by the open; a window
  // that shows them once the song is on screen asks for TOpenedFile::Overflowed and
  // StaffsLeftOut instead.
  bool WarnOfOverflow = true;
};

enum class TOpenResult { Opened, Unusable, Cancelled };

struct TOpenedFile {
  TOpenResult Result = TOpenResult::Unusable;
  TFileKind Kind = TFileKind::SongFile;
  std::unique_ptr<TMusicScore> Score;             // a song file's; a MIDI file's when converted
  std::unique_ptr<TSMFData> Midi;                 // a MIDI file as read, with the reader's report
  TLoadInfo Info;                                 // a song file's load
  bool Repaired = false;                          // a damaged copy was repaired and loaded instead
  TMidiNotation Notation = TMidiNotation::Exact;  // how a converted MIDI file is written
  bool Overflowed = false;                        // the song buffer could not hold all of it
  // A converted MIDI file's staffs past the most a score shows, which were not made.
  int StaffsLeftOut = 0;

  bool Opened() const { return Result == TOpenResult::Opened; }
};

// What the person is told when a converted MIDI file has more staffs than a score shows:
// the staffs made, and those the file has in all.
std::string StaffsLeftOutText(int shown, int leftOut);
inline constexpr const char* kStaffsLeftOutCaption = "Midi Display Warning";

// What the person is told when a file needs more memory than there is.
inline constexpr const char* kOutOfMemoryText = "Out of memory. The file could not be opened.";

// The player's way of opening a file, song file or MIDI file as its content and name say
// (FileKindOf), with every message the person sees on the way through the installed front
// end: the repair offer, "Error - Could not open", "File uses new format", "There was a
// problem reading the file!" for a MIDI file that does not open or holds no MIDI header,
// kOutOfMemoryText for a file too large to hold, the warning of staffs left out of a
// converted MIDI file and the overflow warning of the song buffer. Errors and warnings
// inside a MIDI file are not shown: they come back in Midi for whoever wants to list them.
TOpenedFile OpenFile(const std::string& path, const TOpenRequest& request = {});

// "Midi Data Overflow Detected. Not all of the song will play."
void ShowOverflowWarning();
// StaffsLeftOutText with the caption kStaffsLeftOutCaption, as the overflow warning is shown.
void ShowStaffsLeftOutWarning(int shown, int leftOut);

}  // namespace ql
