#pragma once

#include <cstdint>
#include <string>

#include <fluidsynth.h>

namespace ql::midiengine {

// The SoundFont the built-in synth uses: QLMID_SOUNDFONT, else the one the program chose,
// else the first of the usual Debian places that exists. Empty when the one named cannot be
// read, or none is found.
std::string FindSoundFont();
// What to tell a person when no SoundFont is found.
std::string NoSoundFontMessage();
// The program's own choice, below QLMID_SOUNDFONT and above the usual places; empty forgets
// it. For the whole process, as the device list is.
void ChooseSoundFont(const std::string& path);

// The output ports the synth keeps apart: each has its own 16 channels, so a staff on the
// second port never plays with the instrument of the first port's channel.
constexpr int kSynthPorts = 16;

// A FluidSynth synthesizer with one SoundFont loaded; with no audio driver of its own, so the
// offline renderer and the live device share it.
class TSynthCore {
 public:
  TSynthCore() = default;
  TSynthCore(const TSynthCore&) = delete;
  TSynthCore& operator=(const TSynthCore&) = delete;
  ~TSynthCore();

  bool Open(const std::string& soundFont, double sampleRate, std::string& error);
  // A packed message; its port byte picks the port's channels.
  void Send(uint32_t message);
  fluid_settings_t* Settings() const { return SettingsPtr; }
  fluid_synth_t* Synth() const { return SynthPtr; }

 private:
  fluid_settings_t* SettingsPtr = nullptr;
  fluid_synth_t* SynthPtr = nullptr;
};

// Keeps FluidSynth from writing to the terminal; its last error is kept for our messages.
void QuietFluidSynth();
std::string LastFluidSynthError();

}  // namespace ql::midiengine
