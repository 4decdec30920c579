#pragma once

#include <cstdint>
#include <string>

namespace ql {

// What the program learns of one output device: the name it is known by and whether it wants
// patches cached before a performance. A name is cut to 31 bytes, as the port names are.
struct TMidiOutCaps {
  std::string Name;
  bool CachesPatches = false;
};

constexpr int kMidiMapperId = -1;
constexpr std::size_t kMidiPortNameMax = 31;

// The device list and capabilities, asked of the engine library itself so that the program
// names each device exactly as the engine opens it. Without a library there are no devices.
class TMidiDevices {
 public:
  TMidiDevices() = default;
  // Resolves the library's device functions; a library without them lists nothing.
  explicit TMidiDevices(void* library);

  // The devices 0 to OutCount() - 1; the mapper is not counted.
  int OutCount() const;
  // False when there is no such device (for the mapper: when it plays to nothing).
  bool OutCaps(int id, TMidiOutCaps& caps) const;
  // Why the last open of a device failed, in words for a person; empty when it did not.
  std::string LastOpenError() const;
  // Why device id (the mapper too) would not open, as far as the engine knows without
  // opening it; empty when it knows nothing against it.
  std::string OutProblem(int id) const;
  // The SoundFont the built-in synth loads from its next open on (below QLMID_SOUNDFONT);
  // empty: the usual places. False when the library takes no choice.
  bool ChooseSoundFont(const std::string& path) const;
  // The audio driver the built-in synth opens from its next open on (below
  // QLMID_AUDIO_DRIVER); empty: the first that works. False when the library takes no choice.
  bool ChooseAudioDriver(const std::string& driver) const;
  // What the built-in synth plays through now, or "none: " and why.
  std::string AudioOutput() const;
  // Why the last performance stopped before its end; empty when it did not.
  std::string PlayFailure() const;
  // Why no ALSA sequencer port is listed; empty when the sequencer opens.
  std::string SequencerProblem() const;

 private:
  uint16_t (*GetNumDevs)() = nullptr;
  uint16_t (*GetDevName)(int16_t, char*, uint32_t) = nullptr;
  const char* (*LastError)() = nullptr;
  uint16_t (*GetDevProblem)(int16_t, char*, uint32_t) = nullptr;
  uint16_t (*SetSoundFont)(const char*) = nullptr;
  uint16_t (*SetAudioDriver)(const char*) = nullptr;
  uint16_t (*GetAudioOutput)(char*, uint32_t) = nullptr;
  const char* (*GetPlayFailure)() = nullptr;
  uint16_t (*GetSequencerProblem)(char*, uint32_t) = nullptr;
};

}  // namespace ql
