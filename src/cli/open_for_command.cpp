#include "cli/open_for_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "session/file_kind.h"

namespace ql::cli {

namespace {

bool Verbose = false;

void ReportReading(const std::string& path, const TSMFData& midi) {
  if (Verbose) {
    for (const std::string& line : midi.ReaderLines)
      std::fprintf(stderr, "qlplayer-cli: %s: %s\n", path.c_str(), line.c_str());
    const auto kept = static_cast<int>(midi.ReaderLines.size());
    if (midi.ReportCount > kept)
      std::fprintf(stderr, "qlplayer-cli: %s: and %d more problems\n", path.c_str(),
                   midi.ReportCount - kept);
  }
  if (midi.HeaderFound && midi.ReadInPart)
    std::fprintf(stderr, "qlplayer-cli: %s: damaged; only part of it could be read%s\n",
                 path.c_str(), Verbose ? "" : " (--verbose lists the problems)");
}

// The system's reason why the file cannot be read at all, or none when it can.
int UnreadableReason(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  const int reason = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  ::close(fd);
  return reason;
}

}  // namespace

void SetVerbose(bool verbose) {
  Verbose = verbose;
}

TOpenedFile OpenForCommand(const std::string& path, const TOpenRequest& request) {
  // The reader would only say that it could not open the file; the system says why, and the
  // player's own words follow.
  if (const int reason = UnreadableReason(path)) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s (%s)\n", path.c_str(), std::strerror(reason),
                 FileKindOf(path) == TFileKind::MidiFile ? "There was a problem reading the file!"
                                                         : "Error - Could not open");
    TOpenedFile unusable;
    unusable.Result = TOpenResult::Unusable;
    return unusable;
  }
  TOpenedFile opened = OpenFile(path, request);
  if (opened.Repaired)
    std::fprintf(stderr, "qlplayer-cli: %s: repaired a copy damaged by a text-mode transfer\n",
                 path.c_str());
  if (opened.Midi) ReportReading(path, *opened.Midi);
  if (opened.Result == TOpenResult::Cancelled)
    std::fprintf(stderr, "qlplayer-cli: the conversion of %s was cancelled\n", path.c_str());
  return opened;
}

}  // namespace ql::cli
