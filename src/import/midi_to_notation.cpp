/*
 * Builds a score from MIDI data: the conductor staff, then one staff per instruction, then the
 * formatting of them all together. One key spelling variable and one progress object pass by
 * reference through every staff built, so the staffs share them in that order. A cancel is noticed
 * between staffs and before formatting, and the score built so far is still returned, so a
 * returned score does not prove that the conversion finished.
 */
#include "import/midi_to_notation.h"

#include <string>

#include "import/format_imported.h"
#include "import/import_progress.h"
#include "import/staff_converter.h"
#include "midifile/smf_data.h"
#include "notation/fixed_text.h"
#include "notation/score.h"
#include "platform/text_encoding.h"

namespace ql {

namespace {

std::string Trimmed(const std::string& text) {
  constexpr const char* kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  // Blank or empty text ends here; substr would throw if it started at npos.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The lowest set bit wins: a mask of 0x0208 gives channel 3. An empty mask gives 0.
int LowestChannel(uint16_t mask) {
  for (int channel = 0; channel < 16; ++channel)
    if (mask & (1u << channel)) return channel;
  return 0;
}

}  // namespace

// Trimmed again after fitting, because the cut can fall just behind a blank inside the name.
std::string StaffNameOf(const std::string& trackName) {
  constexpr std::size_t kLongest = 24;
  return Trimmed(std::string(FitText(Trimmed(trackName), kLongest)));
}

std::unique_ptr<TMusicStaff> BuildConductorStaff(const TSMFData& data, int& keySpelling,
                                                 TImportProgress& progress) {
  auto staff = std::make_unique<TMusicStaff>();
  CopyText(staff->StaffName, "Tempo Track");
  CopyText(staff->GroupName, "Conductor");
  TSMFImportInstructions instruction;
  instruction.Quantum = 3;  // eighths: signatures and tempos fall on coarse times
  TStaffConverter converter(*staff, instruction, keySpelling);
  converter.ConvertConductor(data, progress);
  return staff;
}

std::unique_ptr<TMusicStaff> BuildStaff(const TSMFData& data,
                                        const TSMFImportInstructions& instruction, int& keySpelling,
                                        TImportProgress& progress) {
  auto staff = std::make_unique<TMusicStaff>();
  staff->Channel = LowestChannel(instruction.ChannelMask);
  // A track number past the end skips only the naming; the conversion below still runs.
  if (instruction.Track < data.Tracks.size()) {
    const TSMFTrackData& track = *data.Tracks[instruction.Track];
    const std::string name =
        StaffNameOf(track.TrackName.empty() ? track.InstrumentName : track.TrackName);
    // With no usable name the staff keeps the one it was constructed with.
    if (!name.empty()) CopyText(staff->StaffName, name.c_str());
  }
  TStaffConverter converter(*staff, instruction, keySpelling);
  converter.ConvertNotes(data, progress);
  return staff;
}

std::unique_ptr<TMusicScore> ConvertToNotation(const TSMFData& data,
                                               const TImportInstructionList& instructions,
                                               int firstPercent, TLongTaskReceiver& receiver) {
  auto score = std::make_unique<TMusicScore>();
  CopyFittedText(score->Title, data.Title);
  CopyFittedText(score->Author, data.Author);
  CopyFittedText(score->Copyright1, data.Copyright1);
  CopyFittedText(score->Copyright2, data.Copyright2);

  TImportProgress progress(static_cast<int>(instructions.size()), firstPercent, &receiver);
  int keySpelling = 0;
  auto add = [&](std::unique_ptr<TMusicStaff> staff) {
    // Taken before the move empties the pointer; the score owns the staff when its name is made
    // unique.
    TMusicStaff& added = *staff;
    score->AddStaff(std::move(staff));
    score->EnsureUniqueStaffName(added);
  };
  // Must be added first, since the formatting takes the score's first staff for the conductor.
  add(BuildConductorStaff(data, keySpelling, progress));
  progress.SetText(kConvertingText);
  for (const TSMFImportInstructions& instruction : instructions) {
    if (progress.Cancelled()) return score;
    add(BuildStaff(data, instruction, keySpelling, progress));
    progress.Step();
  }
  // Asks again because a cancel during the last staff is not seen by the loop.
  if (!progress.Cancelled()) FormatImportedScore(*score, instructions, progress);
  return score;
}

}  // namespace ql
