#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/drawing_library.h"
#include "platform/program_files.h"

namespace ql::cli {

int LoadedRenderCommand(const std::vector<std::string>& args) {
  const std::string dir = ProgramFiles().LibraryDir;
  const std::string path = (std::filesystem::path(dir) / QL_DRAWING_LIBRARY).string();
  // Never closed: Qt's own globals in it are torn down at the end of the process.
  void* library = dir.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* error = library ? nullptr : ::dlerror();
  void* entry = library ? ::dlsym(library, "QlRenderCommand") : nullptr;
  if (!entry) {
    std::fprintf(stderr, "qlplayer-cli render: the drawing library %s cannot be loaded%s%s\n",
                 path.c_str(), error ? ": " : "", error ? error : "");
    return kExitUnusable;
  }
  return reinterpret_cast<decltype(&QlRenderCommand)>(entry)(args);
}

}  // namespace ql::cli
