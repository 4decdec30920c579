/*
 * Makes a path absolute and tidies it as text alone, so the file need not exist.
 */
#include "platform/full_path.h"

#include <filesystem>
#include <system_error>

namespace ql {

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace ql
