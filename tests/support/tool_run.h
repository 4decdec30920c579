#pragma once

// Runs a command line as a person would in a shell, for the tests of the command-line tool:
// what it printed on stdout and stderr, and how it exited.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ql::test {

struct TRun {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// A file's bytes, whole; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// Starts argv[0] in the background with this process's environment and `extraEnv` before it
// (so they win), its stderr into errFile; the child's pid, or -1 when it did not start.
inline pid_t SpawnProgram(std::vector<std::string> argv, const std::vector<std::string>& extraEnv,
                          const std::string& errFile = "/dev/null") {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> args, envs;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envs.push_back(e.data());
  envs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace ql::test
