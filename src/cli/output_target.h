#pragma once

#include <string>

namespace ql::cli {

// Whether the output names the input itself (by the same path, a hard link or a symbolic
// link), which writing would destroy; says so on stderr when it does.
bool OutputIsInput(const std::string& in, const std::string& out);

}  // namespace ql::cli
