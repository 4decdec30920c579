#pragma once

#include <memory>

#include "import/import_instructions.h"
#include "platform/ui_services.h"

namespace ql {

class TMusicScore;
class TMusicStaff;
class TSMFData;
class TImportProgress;

// The progress text of the conversion.
inline constexpr const char* kConvertingText = "Converting MIDI data to notation";

// A new score from a parsed MIDI file: the conductor staff, one staff per instruction,
// then the formatting, which leaves the conductor as the last staff. Progress and cancel
// go through the receiver, by default the front end's long task; after a cancel the score
// is partial and the caller discards it. The bar goes from firstPercent to 100.
std::unique_ptr<TMusicScore> ConvertToNotation(const TSMFData& data,
                                               const TImportInstructionList& instructions,
                                               int firstPercent = 0,
                                               TLongTaskReceiver& receiver = UiLongTask());

// The two kinds of staff, raw as converted. keySpelling carries the key met last.
std::unique_ptr<TMusicStaff> BuildConductorStaff(const TSMFData& data, int& keySpelling,
                                                 TImportProgress& progress);
std::unique_ptr<TMusicStaff> BuildStaff(const TSMFData& data,
                                        const TSMFImportInstructions& instruction, int& keySpelling,
                                        TImportProgress& progress);

// A track's name as a staff shows it: blanks and line breaks trimmed, at most 24
// characters; empty when nothing remains.
std::string StaffNameOf(const std::string& trackName);

}  // namespace ql
