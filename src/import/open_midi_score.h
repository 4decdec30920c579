#pragma once

#include <memory>
#include <string>

#include "import/midi_conversion_options.h"

namespace ql {

class TMusicScore;
class TMidiSongEventBuf;
class TSMFData;

enum class TMidiOpenResult { Opened, Unreadable, Cancelled };

struct TOpenedMidiScore {
  TMidiOpenResult Result = TMidiOpenResult::Unreadable;
  std::unique_ptr<TMusicScore> Score;             // only when Opened
  std::unique_ptr<TSMFData> Data;                 // the file as read, for whoever describes it
  TMidiNotation Notation = TMidiNotation::Exact;  // how the score was written
};

// Opens a MIDI file as a song: reads it, converts it to notation under the long task
// "Working" (which the person may cancel), names it after the file when it has no title,
// drops the conductor staff and sets the view options of a converted song. When
// songBuffer is given it is filled from the file's own events, after a good conversion
// only. A file that cannot be read is reported with the message "There was a problem
// reading the file!". The options choose the exact or the readable notation; the sound is
// the file's own either way.
TOpenedMidiScore OpenMidiFileScore(const std::string& path, TMidiSongEventBuf* songBuffer = nullptr,
                                   const TMidiConversionOptions& options = {});

}  // namespace ql
