#include "mididev/engine_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace ql {

namespace {

std::vector<std::string> LibraryCandidates() {
  std::vector<std::string> paths;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) paths.push_back((self.parent_path() / kQLMidiLibraryFile).string());
#ifdef QL_ENGINE_INSTALL_LIBDIR
  // An installed program: <prefix>/bin beside <prefix>/lib, wherever the prefix is now.
  if (!error)
    paths.push_back(
        (self.parent_path().parent_path() / QL_ENGINE_INSTALL_LIBDIR / kQLMidiLibraryFile)
            .string());
#endif
#ifdef QL_ENGINE_BUILD_DIR
  paths.push_back((std::filesystem::path(QL_ENGINE_BUILD_DIR) / kQLMidiLibraryFile).string());
#endif
  paths.push_back(kQLMidiLibraryFile);  // bare: the loader's own search path
  return paths;
}

}  // namespace

void* OpenEngineLibraryAt(const std::string& path) {
  // A path that names no file is not tried, so the default search is not asked for
  // something it cannot find.
  if (path.find('/') != std::string::npos) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  }
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* OpenEngineLibrary() {
  for (const std::string& path : LibraryCandidates())
    if (void* library = OpenEngineLibraryAt(path)) return library;
  return nullptr;
}

}  // namespace ql
