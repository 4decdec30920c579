/*
 * Asks the engine library about its devices and settings through function pointers that the
 * constructor looks up by name. Each query tests its pointer first and falls back to zero, false
 * or a text, so an object without a library answers as one with no devices. Where the engine
 * returns a status, 0 means success.
 */
#include "mididev/midi_devices.h"

#include <dlfcn.h>

namespace ql {

namespace {

template <typename F>
F Resolve(void* library, const char* name) {
  // dlsym gives null for a name the library lacks, so each function can be absent on its own.
  // Nothing checks the signature: F must match what the library exports.
  return reinterpret_cast<F>(::dlsym(library, name));
}

}  // namespace

TMidiDevices::TMidiDevices(void* library) {
  if (library == nullptr) return;
  GetNumDevs = Resolve<decltype(GetNumDevs)>(library, "QLmidiOutGetNumDevs");
  GetDevName = Resolve<decltype(GetDevName)>(library, "QLmidiOutGetDevName");
  LastError = Resolve<decltype(LastError)>(library, "QLmidiLastError");
  GetDevProblem = Resolve<decltype(GetDevProblem)>(library, "QLmidiOutGetDevProblem");
  SetSoundFont = Resolve<decltype(SetSoundFont)>(library, "QLmidiSetSoundFont");
  SetAudioDriver = Resolve<decltype(SetAudioDriver)>(library, "QLmidiSetAudioDriver");
  GetAudioOutput = Resolve<decltype(GetAudioOutput)>(library, "QLmidiAudioOutput");
  GetPlayFailure = Resolve<decltype(GetPlayFailure)>(library, "QLmidiPlayFailure");
  GetSequencerProblem = Resolve<decltype(GetSequencerProblem)>(library, "QLmidiSequencerProblem");
}

int TMidiDevices::OutCount() const {
  // Both functions are required, since OutCaps could not name devices that were merely counted.
  return GetNumDevs != nullptr && GetDevName != nullptr ? GetNumDevs() : 0;
}

bool TMidiDevices::OutCaps(int id, TMidiOutCaps& caps) const {
  // With two devices the ids -1, 0 and 1 pass; with none, -1 still passes, so the mapper can be
  // asked about regardless.
  if (GetDevName == nullptr || id < kMidiMapperId || id >= OutCount()) return false;
  char name[kMidiPortNameMax + 1] = {};
  if (GetDevName(static_cast<int16_t>(id), name, sizeof name) != 0) return false;
  caps.Name = name;
  // A SoundFont holds every program already, and neither ALSA ports nor the capture device
  // take patch requests: none of the engine's devices caches patches.
  caps.CachesPatches = false;
  return true;
}

std::string TMidiDevices::LastOpenError() const {
  // A std::string must not be built from a null pointer, so null becomes the empty text.
  const char* text = LastError != nullptr ? LastError() : nullptr;
  return text != nullptr ? text : "";
}

std::string TMidiDevices::OutProblem(int id) const {
  if (GetDevProblem == nullptr || id < kMidiMapperId || id >= OutCount()) return {};
  char text[512] = {};
  if (GetDevProblem(static_cast<int16_t>(id), text, sizeof text) != 0) return {};
  return text;
}

bool TMidiDevices::ChooseSoundFont(const std::string& path) const {
  return SetSoundFont != nullptr && SetSoundFont(path.c_str()) == 0;
}

bool TMidiDevices::ChooseAudioDriver(const std::string& driver) const {
  return SetAudioDriver != nullptr && SetAudioDriver(driver.c_str()) == 0;
}

std::string TMidiDevices::AudioOutput() const {
  // Keeps the "none: " form that the header promises when there is no output to name.
  if (GetAudioOutput == nullptr) return "none: the engine cannot tell";
  char text[512] = {};
  if (GetAudioOutput(text, sizeof text) != 0) return "none: the engine cannot tell";
  return text;
}

std::string TMidiDevices::PlayFailure() const {
  const char* text = GetPlayFailure != nullptr ? GetPlayFailure() : nullptr;
  return text != nullptr ? text : "";
}

std::string TMidiDevices::SequencerProblem() const {
  if (GetSequencerProblem == nullptr) return {};
  char text[512] = {};
  if (GetSequencerProblem(text, sizeof text) != 0) return {};
  return text;
}

}  // namespace ql
