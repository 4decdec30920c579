/*
 * The person's saved output choice is checked against the devices and files present now, and the
 * outcome is handed to the MIDI manager and its devices. Both checks write to one shared notice,
 * device first, which becomes the answer.
 */
#include "session/output_choice.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "mididev/midi_devices.h"
#include "mididev/midi_manager.h"

namespace ql {

namespace {

// A variable set to an empty string counts as not set.
bool EnvironmentNames(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The device to list in place of the mapper; empty for the mapper itself.
std::string ChosenDevice(const TMidiDevices& devices, const std::string& wanted,
                         std::string& notice) {
  if (wanted.empty() || EnvironmentNames("QLMID_MAPPER")) return {};
  const std::vector<std::string> names = OutputDeviceNames(devices);
  // Cut to the port name limit so that a longer wanted name can still match a listed one; the
  // notice quotes it in full.
  const std::string shortened = wanted.substr(0, kMidiPortNameMax);
  if (!names.empty() && shortened == names.front()) return {};  // the mapper by its name
  if (std::find(names.begin(), names.end(), shortened) != names.end()) return shortened;
  notice = "The output device \"" + wanted + "\" is not there; playing to the " +
           (names.empty() ? std::string("MIDI Mapper") : names.front()) + ".";
  return {};
}

std::string ChosenSoundFont(const std::string& wanted, std::string& notice) {
  // With the variable set, the choice is passed on unchecked and without a notice.
  if (wanted.empty() || EnvironmentNames("QLMID_SOUNDFONT")) return wanted;
  if (::access(wanted.c_str(), F_OK) == 0)
    return wanted;  // one that cannot be read is said at Play
  // Appended, with a space between, because the device check may already have written its
  // sentence.
  notice += std::string(notice.empty() ? "" : " ") + "The SoundFont \"" + wanted +
            "\" is not there; using the first one installed.";
  return {};
}

}  // namespace

std::vector<std::string> OutputDeviceNames(const TMidiDevices& devices) {
  std::vector<std::string> names;
  TMidiOutCaps caps;
  // Starting at the mapper's id puts it first. A device whose caps cannot be read is skipped, so a
  // position in the list is not a device id.
  for (int id = kMidiMapperId; id < devices.OutCount(); ++id)
    if (devices.OutCaps(id, caps)) names.push_back(caps.Name);
  return names;
}

std::string UseOutputSettings(TMidiManager& manager, const TOutputSettings& settings) {
  std::string notice;
  const std::string device = ChosenDevice(manager.Devices(), settings.Device, notice);
  if (device.empty())
    manager.ListMapperPort();
  else
    manager.ListPort(device);
  manager.Devices().ChooseSoundFont(ChosenSoundFont(settings.SoundFont, notice));
  manager.Devices().ChooseAudioDriver(settings.AudioDriver);
  return notice;
}

}  // namespace ql
