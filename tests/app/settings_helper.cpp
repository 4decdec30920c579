// A second copy of the program's settings store, run by the tests:
//   ql_settings_helper add PATH TITLE   adds one file to the history and ends
//   ql_settings_helper loop             rewrites the history over and over until killed
#include <cstdio>
#include <string>

#include "app/file_history.h"
#include "app/settings/sys_info.h"

int main(int argc, char** argv) {
  ql::TSysInfo settings;
  settings.SetIdentity("Quillor Software", "qlplayer.ini");
  ql::TFileHistory history(settings);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "add" && argc == 4) {
    history.Add(argv[2], argv[3]);
    return 0;
  }
  if (command == "loop") {
    for (long round = 0;; ++round) {
      // Long values make each write take long enough to be caught half way.
      const std::string tail(200, static_cast<char>('a' + round % 26));
      history.Add("/music/song" + std::to_string(round % 30) + tail + ".qlc", "Song " + tail);
      std::fputc('.', stdout);
      std::fflush(stdout);
    }
  }
  std::fprintf(stderr, "usage: ql_settings_helper add PATH TITLE | loop\n");
  return 2;
}
