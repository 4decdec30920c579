#pragma once

#include <string_view>

namespace ql::cli {

// Writes the text to standard output; false, the reason said, when it did not all go.
bool WriteOut(std::string_view text);

// Whether standard output has taken everything written to it so far. The first failure (a
// full disk, a closed pipe, no standard output at all) is said once on stderr in the system's
// words, and every later call answers false at once, so a command over many files stops
// writing into nowhere.
bool StandardOutputOk();

// What parts the next output from what came before, written with it when something was written
// before (and nothing when nothing was): the blank line between two files' descriptions.
void SeparateNextOutput(std::string_view separator);

}  // namespace ql::cli
