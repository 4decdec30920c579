#pragma once

// Running MuseScore 3 on a written file, for the tests that check the export with a real
// notation program. scripts/setup.sh installs it; the tests skip when it is missing.

#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql::test {

inline bool MuseScoreInstalled() {
  return std::system("command -v mscore3 >/dev/null 2>&1") == 0;
}

// MuseScore converts `from` into `to`, the kind chosen by to's extension (.mid, .mscx). Both
// are files of dir. MuseScore lets one copy run per user, through a socket in its temporary
// folder: each run gets dir as that folder, so that tests run side by side.
inline TRun RunMuseScore(const TTempDir& dir, const std::string& from, const std::string& to) {
  const std::string command = "TMPDIR='" + dir.path().string() +
                              "' QT_QPA_PLATFORM=offscreen mscore3 -o '" + to + "' '" + from + "'";
  return RunShell(command, dir.File("stderr.txt"));
}

}  // namespace ql::test
