#include "mididev/engine_render.h"

#include <dlfcn.h>

#include <array>
#include <cstdint>

#include "mididev/engine_library.h"

namespace ql {

bool RenderThroughEngine(std::span<const TMidiEvent> events, const std::string& soundFont,
                         int sampleRate, int fd, midiengine::TAudioFormat format,
                         std::string& error) {
  using TRender =
      int (*)(const TMidiEvent*, int32_t, const char*, int32_t, int32_t, int32_t, char*, uint32_t);
  void* library = OpenEngineLibrary();
  const auto render =
      library ? reinterpret_cast<TRender>(::dlsym(library, "QLrenderSongToFd")) : nullptr;
  if (render == nullptr) {
    if (library != nullptr) ::dlclose(library);
    error = std::string("The MIDI engine library ") + kQLMidiLibraryFile + " cannot be loaded.";
    return false;
  }
  std::array<char, 1024> reason{};
  const bool ok = render(events.data(), static_cast<int32_t>(events.size()), soundFont.c_str(),
                         sampleRate, fd, static_cast<int32_t>(format), reason.data(),
                         static_cast<uint32_t>(reason.size())) == 1;
  ::dlclose(library);
  if (!ok) error = reason.data();
  return ok;
}

}  // namespace ql
