#pragma once

namespace ql {

// Whether a file shows the marks of a text-mode transfer that turned every line feed into
// a carriage return and line feed: no line feed stands without a carriage return before it.
bool LooksTextTransferred(const char* path);

// Copies source to target, turning each carriage return + line feed back into the line
// feed alone. False when the source was not transferred that way or writing failed; the
// target may then be partly written, and the caller deletes it.
bool RepairTextTransfer(const char* sourcePath, const char* targetPath);

}  // namespace ql
