#include "midiengine/synth.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace ql::midiengine {

namespace {

constexpr double kSynthGain = 0.16;

constexpr const char* kSoundFontPlaces[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

std::mutex ErrorLock;
std::string LastError;

std::mutex ChoiceLock;
std::string Chosen;

std::string ChosenSoundFont() {
  std::lock_guard guard(ChoiceLock);
  return Chosen;
}

// Lower levels are graver, so panics and errors are kept and the rest dropped; each one kept
// replaces the one before.
void KeepError(int level, const char* message, void*) {
  if (level > FLUID_ERR || message == nullptr) return;
  std::lock_guard guard(ErrorLock);
  LastError = message;
}

}  // namespace

std::string FindSoundFont() {
  if (const char* named = std::getenv("QLMID_SOUNDFONT"); named != nullptr && *named != '\0')
    return access(named, R_OK) == 0 ? named : "";
  if (const std::string chosen = ChosenSoundFont(); !chosen.empty())
    return access(chosen.c_str(), R_OK) == 0 ? chosen : "";
  for (const char* place : kSoundFontPlaces)
    if (access(place, R_OK) == 0) return place;
  return "";
}

std::string NoSoundFontMessage() {
  if (const char* named = std::getenv("QLMID_SOUNDFONT"); named != nullptr && *named != '\0')
    return std::string("The SoundFont named by QLMID_SOUNDFONT cannot be read: ") + named;
  if (const std::string chosen = ChosenSoundFont(); !chosen.empty())
    return "The chosen SoundFont cannot be read: " + chosen;
  return "No General MIDI SoundFont found. Install one with: apt install fluid-soundfont-gm "
         "(or timgm6mb-soundfont), or name one with QLMID_SOUNDFONT.";
}

void ChooseSoundFont(const std::string& path) {
  std::lock_guard guard(ChoiceLock);
  Chosen = path;
}

void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
      fluid_set_log_function(level, KeepError, nullptr);
  });
}

std::string LastFluidSynthError() {
  std::lock_guard guard(ErrorLock);
  return LastError;
}

TSynthCore::~TSynthCore() {
  // The synth goes first because it still uses the settings. Either can be null when Open stopped
  // partway.
  if (SynthPtr != nullptr) delete_fluid_synth(SynthPtr);
  if (SettingsPtr != nullptr) delete_fluid_settings(SettingsPtr);
}

bool TSynthCore::Open(const std::string& soundFont, double sampleRate, std::string& error) {
  QuietFluidSynth();
  if (soundFont.empty()) {
    error = NoSoundFontMessage();
    return false;
  }
  // Asked first, since loading something else goes through loaders that complain on stderr.
  if (fluid_is_soundfont(soundFont.c_str()) == 0) {
    error = "The file is not a SoundFont: " + soundFont;
    return false;
  }
  SettingsPtr = new_fluid_settings();
  if (SettingsPtr == nullptr) {
    error = "The synthesizer could not be set up.";
    return false;
  }
  fluid_settings_setnum(SettingsPtr, "synth.sample-rate", sampleRate);
  // The engine sends every message itself; FluidSynth must not wait for a MIDI driver.
  fluid_settings_setint(SettingsPtr, "synth.threadsafe-api", 1);
  // Samples are loaded when a preset is first selected rather than all at once: a General
  // MIDI SoundFont of 140 MB costs only the instruments a song uses.
  fluid_settings_setint(SettingsPtr, "synth.dynamic-sample-loading", 1);
  // A little below FluidSynth's own 0.2, which takes a full orchestral MIDI file to within
  // 1 dB of full scale: this leaves such songs about 3 dB of headroom.
  fluid_settings_setnum(SettingsPtr, "synth.gain", kSynthGain);
  fluid_settings_setint(SettingsPtr, "synth.midi-channels", 16 * kSynthPorts);
  SynthPtr = new_fluid_synth(SettingsPtr);
  if (SynthPtr == nullptr) {
    error = "The synthesizer could not be set up.";
    return false;
  }
  // General MIDI's percussion channel is the tenth of every port, not only of the first.
  for (int port = 1; port < kSynthPorts; ++port)
    fluid_synth_set_channel_type(SynthPtr, port * 16 + 9, CHANNEL_TYPE_DRUM);
  if (fluid_synth_sfload(SynthPtr, soundFont.c_str(), 1) == FLUID_FAILED) {
    error = "The SoundFont cannot be loaded: " + soundFont;
    return false;
  }
  return true;
}

void TSynthCore::Send(uint32_t message) {
  const int status = static_cast<int>(message & 0xFF);
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  const int port = static_cast<int>((message >> 24) & 0xFF) % kSynthPorts;
  const int channel = port * 16 + (status & 0x0F);
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(SynthPtr, channel, data1);
      break;
    case 0x90:
      if (data2 == 0)
        fluid_synth_noteoff(SynthPtr, channel, data1);
      else
        fluid_synth_noteon(SynthPtr, channel, data1, data2);
      break;
    case 0xA0:
      fluid_synth_key_pressure(SynthPtr, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(SynthPtr, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(SynthPtr, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(SynthPtr, channel, data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(SynthPtr, channel, data1 | (data2 << 7));
      break;
    default:
      break;
  }
}

}  // namespace ql::midiengine
