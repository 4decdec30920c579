#pragma once

#include <string>
#include <vector>

namespace ql {

// What the program was asked to do by its arguments. Each argument is one token, as the
// system hands it over: a file name with spaces or a folder in it ("music/song.qlc") stays
// whole.
struct TCommandLine {
  std::string FileName;  // the first argument that is not a switch; empty when none
  bool Play = false;
  bool CloseAfterPlay = false;  // only together with Play
  bool ShowHelp = false;
  bool ShowVersion = false;
};

TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string CommandLineUsage();

}  // namespace ql
