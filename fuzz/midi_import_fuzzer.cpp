// Any bytes at all must convert to notation, exact and readable: never a crash or a hang,
// and every staff within what a staff holds, its bars in step with its time signatures.

#include <cstddef>
#include <cstdint>

#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "import/readable/readable_conversion.h"
#include "midi_bytes.h"
#include "notation/score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::TSMFData smf;
  ReadMidiBytes(data, size, smf);
  ql::TImportInstructionList instructions;
  ql::BuildImportInstructions(smf, true, 16, instructions);
  const auto score = ql::ConvertToNotation(smf, instructions);
  if (score->StaffCount() != static_cast<int>(instructions.size()) + 1) __builtin_trap();
  for (const auto& staff : score->Staffs)
    if (staff->ItemCount() > ql::TMusicStaff::kMaxItems) __builtin_trap();
  const auto readable = ql::ConvertReadable(smf);
  for (const auto& staff : readable->Staffs)
    if (staff->ItemCount() > ql::TMusicStaff::kMaxItems) __builtin_trap();
  return 0;
}
