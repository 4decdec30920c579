/*
 * Opens a MIDI file from a path and returns the score, the file's data and a result code together.
 * Reading, conversion and finishing run in that order, and a failure in reading or a cancel
 * returns early with the score and data still null. The caller's song buffer is filled only after
 * the conversion has succeeded.
 */
#include "import/open_midi_score.h"

#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "import/readable/readable_conversion.h"
#include "midifile/merge_tracks.h"
#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "notation/fixed_text.h"
#include "notation/score.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

constexpr int kSpanLimit = 16;
constexpr int kConvertedStaffSpace = 6;
constexpr int kBoxedMeasureNumbers = 3;
constexpr int kMeasureNumberInterval = 3;

// The file name without its folder and extension.
std::string SongName(const std::string& path) {
  // Both kinds of slash end a folder. The folder goes first, so a dot in its name cannot be taken
  // for the extension.
  const auto slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

TOpenedMidiScore OpenMidiFileScore(const std::string& path, TMidiSongEventBuf* songBuffer,
                                   const TMidiConversionOptions& options) {
  TOpenedMidiScore opened;
  TQLBusyCursor busy;
  std::unique_ptr<TSMFData> data = OpenMidiFileData(path);
  if (!data) {
    // Ended first so that the message does not appear under a busy cursor.
    busy.End();
    Ui().ShowMessage("There was a problem reading the file!", path, TMessageKind::Exclamation);
    // Result still holds its default, Unreadable.
    return opened;
  }
  const bool readable = options.Notation == TMidiNotation::Readable;
  TImportInstructionList instructions;
  if (!readable) BuildImportInstructions(*data, true, kSpanLimit, instructions);
  busy.End();

  Ui().BeginLongTask("Working");
  std::unique_ptr<TMusicScore> score =
      readable ? ConvertReadable(*data) : ConvertToNotation(*data, instructions);
  // Read while the long task is still open, and kept for the test after it has ended.
  const bool cancelled = Ui().LongTaskCancelled();
  Ui().EndLongTask();

  busy.Start();
  if (cancelled) {
    opened.Result = TMidiOpenResult::Cancelled;
    return opened;
  }
  if (!score->Title[0]) CopyText(score->Title, SongName(path).c_str());
  score->DetachStaff(score->StaffCount() - 1);  // the conductor, which the formatting put last
  score->ViewStaffSpace = kConvertedStaffSpace;
  score->ShowStaffNames = 1;
  score->MeasureNumberStyle = kBoxedMeasureNumbers;
  score->MeasureNumberInterval = kMeasureNumberInterval;
  // Has to run before data is moved into the result below, which leaves the local pointer null.
  if (songBuffer) MergeTracks(*data, *songBuffer);
  opened.Result = TMidiOpenResult::Opened;
  opened.Notation = options.Notation;
  opened.Score = std::move(score);
  opened.Data = std::move(data);
  return opened;
}

}  // namespace ql
