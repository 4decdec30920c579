/*
 * Searches from the end, so only the last slash cuts.
 */
#include "platform/base_name.h"

namespace ql {

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace ql
