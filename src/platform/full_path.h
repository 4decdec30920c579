#pragma once

#include <string>

namespace ql {

// The path in full, as messages and the file history name a file: absolute, with "." and
// ".." taken out. Symbolic links stay as given: /dev/stdin is not renamed after its pipe,
// nor a song after the folder a link leads to. The path as given when the system cannot say.
std::string FullPath(const std::string& path);

}  // namespace ql
