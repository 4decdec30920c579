#include "mididev/engine_render.h"

#include <dlfcn.h>

#include <array>
#include <cstdint>

#include "mididev/engine_library.h"

namespace ql {

namespace {

// The engine stays loaded once it has rendered: the synth's SoundFont loader registers its
// types with GLib, which outlives an unloaded engine and refuses them the second time, so a
// second render after a reload would hang.
void* RenderingEngine() {
  static void* const library = OpenEngineLibrary();
  return library;
}

}  // namespace

bool RenderThroughEngine(std::span<const TMidiEvent> events, const std::string& soundFont,
                         int sampleRate, int fd, midiengine::TAudioFormat format,
                         std::string& error, const std::function<void(int permille)>& progress) {
  using TProgress = void (*)(void*, int32_t);
  using TRender = int (*)(const TMidiEvent*, int32_t, const char*, int32_t, int32_t, int32_t, char*,
                          uint32_t, TProgress, void*);
  void* library = RenderingEngine();
  const auto render =
      library ? reinterpret_cast<TRender>(::dlsym(library, "QLrenderSongToFd")) : nullptr;
  if (render == nullptr) {
    error = std::string("The MIDI engine library ") + kQLMidiLibraryFile + " cannot be loaded.";
    return false;
  }
  std::array<char, 1024> reason{};
  std::function<void(int)> told = progress;  // the library's context is a plain pointer
  const bool ok =
      render(events.data(), static_cast<int32_t>(events.size()), soundFont.c_str(), sampleRate, fd,
             static_cast<int32_t>(format), reason.data(), static_cast<uint32_t>(reason.size()),
             progress ? TProgress([](void* context, int32_t permille) {
               (*static_cast<std::function<void(int)>*>(context))(permille);
             })
                      : nullptr,
             &told) == 1;
  if (!ok) error = reason.data();
  return ok;
}

}  // namespace ql
