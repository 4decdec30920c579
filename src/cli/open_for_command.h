#pragma once

#include <string>

#include "session/open_file.h"

namespace ql::cli {

// --verbose: the reader's report of a MIDI file, line by line, reaches the terminal.
void SetVerbose(bool verbose);

// The file opened as the player opens it (OpenFile), with what a terminal adds on stderr:
// under --verbose every problem the MIDI reader reported, with its byte offset; always one
// line when a damaged MIDI file was read only in part, and one when the conversion to
// notation was cancelled.
TOpenedFile OpenForCommand(const std::string& path, const TOpenRequest& request);

}  // namespace ql::cli
