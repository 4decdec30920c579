/*
 * Sorts the arguments in one pass into a plain record of requests; it reports no errors and acts
 * on none of the requests itself. Switches are tried first, then the first argument left over
 * becomes the file name and later ones are dropped.
 */
#include "app/command_line.h"

#include <strings.h>

namespace ql {

namespace {

// The whole word after / or -- must match, in any letter case, so /PLAY is a switch while
// /home/a.qlc can still be a file name.
bool IsSwitch(const std::string& arg, const char* name) {
  return (arg.size() > 1 && arg[0] == '/' && ::strcasecmp(arg.c_str() + 1, name) == 0) ||
         (arg.size() > 2 && arg[0] == '-' && arg[1] == '-' &&
          ::strcasecmp(arg.c_str() + 2, name) == 0);
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  bool fileTaken = false;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (IsSwitch(arg, "play")) {
      line.Play = true;
    } else if (IsSwitch(arg, "close")) {
      line.CloseAfterPlay = true;
    } else if (arg == "--help" || arg == "-h") {
      line.ShowHelp = true;
    } else if (arg == "--version") {
      line.ShowVersion = true;
    } else if (!fileTaken) {
      line.FileName = arg;
      fileTaken = true;
    }
  }
  // Decided after the loop so that /close counts whether it comes before or after /play.
  if (!line.Play) line.CloseAfterPlay = false;
  return line;
}

std::string CommandLineUsage() {
  return "usage: qlplayer [FILE] [/play] [/close]\n"
         "\n"
         "Shows a song file (.qlc) or a standard MIDI file (.mid, .kar, .rmi) and plays it.\n"
         "\n"
         "  /play, --play     start playing the file at once\n"
         "  /close, --close   with /play: end the program when the song has played\n"
         "  --help            show this text\n"
         "  --version         show the program's version\n";
}

}  // namespace ql
