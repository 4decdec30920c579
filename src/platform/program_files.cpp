#include "platform/program_files.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace ql {

namespace {

namespace fs = std::filesystem;

// Reads the lines "data=DIR" and "lib=DIR" of the build tree's file; false when there is none.
bool ReadBuildTreeFile(const fs::path& file, TProgramFiles& files) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text(line);
    if (text.starts_with("data="))
      files.DataDir = text.substr(5);
    else if (text.starts_with("lib="))
      files.LibraryDir = text.substr(4);
  }
  return true;
}

}  // namespace

TProgramFiles ProgramFilesFor(const std::string& exe) {
  TProgramFiles files;
  if (exe.empty()) return files;
  const fs::path dir = fs::path(exe).parent_path();
  if (ReadBuildTreeFile(dir / kBuildTreeFile, files)) return files;
  // The install layout, as the install rules lay it out relative to the programs' folder.
  files.DataDir = (dir / QL_DATA_FROM_BIN).lexically_normal().string();
  files.LibraryDir = (dir / QL_LIBRARY_FROM_BIN).lexically_normal().string();
  return files;
}

TProgramFiles ProgramFiles() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return ProgramFilesFor(error ? std::string() : exe.string());
}

}  // namespace ql
