#pragma once

#include <string>
#include <vector>

#include <fluidsynth.h>

namespace ql::midiengine {

// The audio outputs the built-in synth can play through, in the order it tries them: the
// desktop's sound servers first, then the sound card itself.
constexpr const char* kAudioDrivers[] = {"pipewire", "pulseaudio", "jack", "alsa"};

// The latency asked of every driver: FluidSynth hands the server kAudioPeriods buffers of
// kAudioPeriodFrames frames each. Short enough that Play sounds at once, long enough that a
// busy machine does not starve the server. JACK plays with the server's own buffer instead.
constexpr int kAudioSampleRate = 44100;
constexpr int kAudioPeriodFrames = 256;
constexpr int kAudioPeriods = 2;

// The driver the synth must use: QLMID_AUDIO_DRIVER, else the program's choice, else empty
// for the first that works. Not checked against kAudioDrivers: OpenAudioOutput says so.
std::string ChosenAudioDriver();
// The program's choice, below QLMID_AUDIO_DRIVER; empty goes back to the first that works.
void ChooseAudioDriver(const std::string& driver);

// The latency of kAudioPeriods x kAudioPeriodFrames, for a person: "256 frames x 2 = 11.6 ms".
std::string LatencyText();

// Renders through synth with the driver chosen (or the first that works); render is the
// callback FluidSynth's audio thread calls, data its argument. Without a driver, error says
// why each one tried could not be used.
struct TAudioOutput {
  fluid_audio_driver_t* Driver = nullptr;
  std::string Name;  // what plays it, for a person: "pulseaudio", "pipewire (PulseAudio service)"
};
TAudioOutput OpenAudioOutput(fluid_settings_t* settings, fluid_audio_func_t render, void* data,
                             std::string& error);

// The output a synth would play through now, or why there is none, in one line: opens a
// silent one and closes it again.
std::string DescribeAudioOutput();

}  // namespace ql::midiengine
