#include "cli/open_for_command.h"

#include <cstdio>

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

}  // namespace

void SetVerbose(bool verbose) {
  Verbose = verbose;
}

TOpenedFile OpenForCommand(const std::string& path, const TOpenRequest& request) {
  TOpenedFile opened = OpenFile(path, request);
  if (opened.Midi) ReportReading(path, *opened.Midi);
  if (opened.Result == TOpenResult::Cancelled)
    std::fprintf(stderr, "qlplayer-cli: the conversion of %s was cancelled\n", path.c_str());
  return opened;
}

}  // namespace ql::cli
