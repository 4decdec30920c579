#include "cli/standard_output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace ql::cli {

namespace {

int FirstError = 0;

void Keep(bool failed) {
  if (failed && FirstError == 0) FirstError = errno != 0 ? errno : EIO;
}

}  // namespace

void WriteOut(std::string_view text) {
  errno = 0;
  Keep(std::fwrite(text.data(), 1, text.size(), stdout) != text.size());
}

void PrintOut(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  errno = 0;
  Keep(std::vprintf(format, args) < 0);
  va_end(args);
}

int FinishOutput() {
  errno = 0;
  Keep(std::fflush(stdout) != 0 || std::ferror(stdout));
  return FirstError;
}

}  // namespace ql::cli
