#pragma once

// Runs a command line as a person would in a shell, for the tests of the command-line tool:
// what it printed on stdout and stderr, and how it exited.

#include <sys/wait.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace ql::test {

struct TRun {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// stderr is caught in errFile, a file of the test's own directory.
inline TRun RunShell(const std::string& command, const std::string& errFile) {
  TRun run;
  std::FILE* pipe = ::popen((command + " 2>" + errFile).c_str(), "r");
  if (!pipe) return run;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.Out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::stringstream text;
  text << err.rdbuf();
  run.Err = text.str();
  return run;
}

}  // namespace ql::test
