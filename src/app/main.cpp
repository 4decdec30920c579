#include <cstdio>

#include "app/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const ql::TCommandLine line = ql::ParseCommandLine(args);
  if (line.ShowHelp) std::fputs(ql::CommandLineUsage().c_str(), stdout);
  return 0;
}
