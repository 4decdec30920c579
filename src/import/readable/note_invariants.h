#pragma once

#include <vector>

#include "import/readable/file_notes.h"

namespace ql {

// Whether one staff's notes hold what the formatting relies on once the timing stages are
// through: sorted by start then key, each longer than nothing, and no key struck again
// before it has ended. Names the first fault found in problem.
bool NotesAreSettled(const std::vector<TFileNote>& notes, const char*& problem);

// In builds with assertions on (debug and sanitizer builds), a broken rule stops the
// program with the stage's name and the fault; elsewhere nothing is checked.
void CheckSettledNotes(const std::vector<TFileNote>& notes, const char* stage);

}  // namespace ql
