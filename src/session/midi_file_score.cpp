/*
 * MIDI data becomes a finished score in three stages: import instructions are built for the exact
 * notation, the chosen converter runs under a progress receiver, and the result gets its title and
 * view settings. The wait cursor shows during the first and last stages and is taken down for the
 * conversion, which has its own progress display.
 */
#include "session/midi_file_score.h"

#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "import/readable/readable_conversion.h"
#include "midifile/smf_data.h"
#include "notation/fixed_text.h"
#include "notation/score.h"
#include "platform/base_name.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

constexpr int kSpanLimit = 16;
constexpr int kConvertedStaffSpace = 6;
constexpr int kBoxedMeasureNumbers = 3;
constexpr int kMeasureNumberInterval = 3;

// The long task's dialog is closed however the conversion ends, running out of memory too.
class TLongTask {
 public:
  explicit TLongTask(const std::string& title) { Ui().BeginLongTask(title); }
  ~TLongTask() { Ui().EndLongTask(); }
  TLongTask(const TLongTask&) = delete;
  TLongTask& operator=(const TLongTask&) = delete;
};

// The file name without its folder and extension.
std::string SongName(const std::string& path) {
  // Only the last extension goes: "a.b.mid" gives "a.b", and ".mid" gives an empty name.
  std::string name = BaseName(path);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

std::unique_ptr<TMusicScore> ConvertMidiFileScore(const TSMFData& data, const std::string& path,
                                                  const TMidiConversionOptions& options,
                                                  int* staffsLeftOut, TLongTaskReceiver* progress) {
  const bool readable = options.Notation == TMidiNotation::Readable;
  TQLBusyCursor busy;
  TImportInstructionList instructions;
  int leftOut = 0;
  // The readable converter takes no instructions and reports the staffs left out through its own
  // pointer to leftOut.
  if (!readable) leftOut = BuildImportInstructions(data, true, kSpanLimit, instructions);
  busy.End();

  std::unique_ptr<TMusicScore> score;
  bool cancelled = false;
  auto convert = [&](TLongTaskReceiver& receiver) {
    score = readable ? ConvertReadable(data, &leftOut, receiver)
                     : ConvertToNotation(data, instructions, 0, receiver);
    // Asked while the receiver's task is still open; with the front end's long task, EndLongTask
    // runs only after this returns.
    cancelled = receiver.Cancelled();
  };
  if (progress) {
    convert(*progress);
  } else {
    // The block ends the long task before the wait cursor comes back.
    const TLongTask task("Working");
    convert(UiLongTask());
  }

  busy.Start();
  // A cancelled conversion drops whatever score was made and leaves the caller's staffsLeftOut
  // untouched.
  if (cancelled) return nullptr;
  if (staffsLeftOut) *staffsLeftOut = leftOut;
  // A title that came from the conversion is kept; the file name only fills an empty one.
  if (!score->Title[0]) CopyFittedText(score->Title, SongName(path));
  score->DetachStaff(score->StaffCount() - 1);  // the conductor, which the formatting put last
  score->ViewStaffSpace = kConvertedStaffSpace;
  score->ShowStaffNames = 1;
  score->MeasureNumberStyle = kBoxedMeasureNumbers;
  score->MeasureNumberInterval = kMeasureNumberInterval;
  return score;
}

}  // namespace ql
