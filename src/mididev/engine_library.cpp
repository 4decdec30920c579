#include "mididev/engine_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/program_files.h"

namespace ql {

void* OpenEngineLibraryAt(const std::string& path) {
  // A path that names no file is not tried, so the default search is not asked for
  // something it cannot find.
  if (path.find('/') != std::string::npos) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  }
  // Kept for the process once loaded: closing it would unload the synth's libraries (ALSA,
  // GLib, the sound servers' clients) and lose whatever their process-wide caches hold, again
  // for every engine opened. A program that links Qt kept them anyway.
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* OpenEngineLibrary() {
  const std::string dir = ProgramFiles().LibraryDir;
  if (dir.empty()) return nullptr;
  // The versioned name, which the library carries as its SONAME: a newer engine with another
  // interface installs under another name and is never loaded by this program.
  return OpenEngineLibraryAt((std::filesystem::path(dir) / QL_ENGINE_SONAME).string());
}

}  // namespace ql
