#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ql::cli {

namespace {

int Failure = 0;
bool Written = false;
std::string Separator;  // before the next output

void Fail(int error) {
  if (Failure != 0) return;
  Failure = error != 0 ? error : EIO;
  std::fprintf(stderr, "qlplayer-cli: standard output: %s\n", std::strerror(Failure));
}

}  // namespace

bool WriteOut(std::string_view text) {
  if (Failure != 0) return false;
  if (text.empty()) return true;
  const std::string separator = std::move(Separator);
  Separator.clear();
  Written = true;
  errno = 0;
  // The reason is taken at once: a later flush of a stream in error no longer knows it.
  if (std::fwrite(separator.data(), 1, separator.size(), stdout) == separator.size() &&
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size())
    return true;
  Fail(errno);
  return false;
}

void SeparateNextOutput(std::string_view separator) {
  Separator = Written ? std::string(separator) : std::string();
}

bool StandardOutputOk() {
  if (Failure != 0) return false;
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  Fail(errno);
  return false;
}

}  // namespace ql::cli
