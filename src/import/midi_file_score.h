#pragma once

#include <memory>
#include <string>

namespace ql {

class TMusicScore;
class TSMFData;

// A MIDI file's data as the player shows it: converted to notation under the long task
// "Working" (which the person may cancel), named after the file when it has no title,
// without the conductor staff, and with the view options of a converted song. None when
// the conversion was cancelled.
std::unique_ptr<TMusicScore> ConvertMidiFileScore(const TSMFData& data, const std::string& path);

}  // namespace ql
