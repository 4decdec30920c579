#pragma once

#include <string>

namespace ql {

// The last part of a path, after its last "/"; the whole path when it has none, and empty
// when it ends in "/". Only "/" separates folders here; the name's bytes (UTF-8 on Linux)
// are kept as they are.
std::string BaseName(const std::string& path);

}  // namespace ql
