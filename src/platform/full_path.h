#pragma once

#include <string>

namespace ql {

// The path in full, as messages name a file: absolute, with ".", ".." and symbolic links
// resolved as far as the path exists. The path as given when the system cannot say.
std::string FullPath(const std::string& path);

}  // namespace ql
