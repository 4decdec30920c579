#pragma once

#include <memory>
#include <string>

#include "import/midi_conversion_options.h"
#include "platform/progress_receiver.h"

namespace ql {

class TMusicScore;
class TSMFData;

// A MIDI file's data as the player shows it: converted to notation, reporting to progress or,
// without one, under the front end's long task "Working" (which the person may cancel); named
// after the file when it has no title,
// without the conductor staff, and with the view options of a converted song. None when
// the conversion was cancelled. The options choose the exact or the readable notation.
// staffsLeftOut, when given, receives how many staffs the file has past the most a score
// shows (kMaxImportedStaffs), which were not made.
std::unique_ptr<TMusicScore> ConvertMidiFileScore(const TSMFData& data, const std::string& path,
                                                  const TMidiConversionOptions& options = {},
                                                  int* staffsLeftOut = nullptr,
                                                  TLongTaskReceiver* progress = nullptr);

}  // namespace ql
