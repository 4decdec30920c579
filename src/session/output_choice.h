#pragma once

#include <string>
#include <vector>

namespace ql {

class TMidiDevices;
class TMidiManager;

// Where a performance sounds, as the person chose it: an output device and the built-in
// synth's SoundFont. QLMID_MAPPER and QLMID_SOUNDFONT, when set, win over both, for tests and
// for those who steer the engine themselves; unset, the choice counts; with no choice the
// mapper plays, to the synth with the first SoundFont of the usual places.
struct TOutputSettings {
  std::string Device;     // a name as `devices` lists it; empty or the mapper's: the mapper
  std::string SoundFont;  // a SoundFont file; empty: the usual places
  // The built-in synth's audio driver ("pipewire", "pulseaudio", "jack", "alsa"); empty: the
  // first that works. QLMID_AUDIO_DRIVER, when set, wins.
  std::string AudioDriver;
};

// The output devices by name in the order `devices` lists them, the mapper first.
std::vector<std::string> OutputDeviceNames(const TMidiDevices& devices);

// Lists the port to play to and hands the engine the SoundFont, for the next Play. A device
// that is not listed now, or a SoundFont file that is not there, gives way to the default,
// and the answer says so in one line (empty when everything is as chosen). The settings are
// left as they are, for when the device or the file is back.
std::string UseOutputSettings(TMidiManager& manager, const TOutputSettings& settings);

}  // namespace ql
