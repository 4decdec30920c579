#pragma once

#include <memory>

#include "platform/ui_services.h"

namespace ql {

class TMusicScore;
class TSMFData;

// A parsed MIDI file as readable notation: the exact conversion, run over the file's notes
// once they have been put on the grid each passage moves in, split by hand where a part is
// played by two, and with a key estimated when the file gives none; then clefs by passage,
// percussion staffs, chromatic spelling by direction and staff names from the instruments.
// Progress and cancel go through the receiver, by default the front end's long task; after a
// cancel the score is partial and the caller discards it. The conductor is the last staff,
// as the exact conversion leaves it. staffsLeftOut, when given, receives how many staffs were
// left out past kMaxImportedStaffs.
std::unique_ptr<TMusicScore> ConvertReadable(const TSMFData& data, int* staffsLeftOut = nullptr,
                                             TLongTaskReceiver& receiver = UiLongTask());

}  // namespace ql
