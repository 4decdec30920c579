#pragma once

#include <string>

namespace ql {

// The file that the build writes beside every program it makes, and never installs: it says
// where that build keeps the program's data and its engine library.
inline constexpr const char* kBuildTreeFile = "qlplayer-build-tree.txt";

// Where this program's own files are. An installed program finds them from its own place
// under its prefix (<prefix>/share/qlplayer, <prefix>/lib/qlplayer), so the prefix may move;
// a program of the build tree finds them where the file beside it says. Both folders are
// empty when the program cannot tell where it is.
struct TProgramFiles {
  std::string DataDir;
  std::string LibraryDir;
};

TProgramFiles ProgramFiles();
// What ProgramFiles says for a program at exe (tests give one of their own).
TProgramFiles ProgramFilesFor(const std::string& exe);

}  // namespace ql
