#pragma once

#include <string_view>

namespace ql::cli {

// What the commands print on standard output goes through here. stdio keeps only a flag
// when a write fails, and by the time the tool looks at its end errno tells of whatever
// came after: the reason of the first failed write is kept (a full disk, a closed pipe).
void WriteOut(std::string_view text);
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The errno of the first write to standard output that failed, or of its last flush;
// 0 when every write went through.
int FinishOutput();

}  // namespace ql::cli
