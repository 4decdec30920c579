/*
 * Lets SameFile compare the two paths and reports a match itself, so callers only have to return
 * an exit code.
 */
#include "cli/output_target.h"

#include <cstdio>

#include "platform/output_file.h"

namespace ql::cli {

bool OutputIsInput(const std::string& in, const std::string& out) {
  if (!SameFile(in, out)) return false;
  std::fprintf(stderr, "qlplayer-cli: %s: the output is the input file %s\n", out.c_str(),
               in.c_str());
  return true;
}

}  // namespace ql::cli
