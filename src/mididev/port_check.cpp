/*
 * Turns the manager's state into a message for the user, testing the library first, then the port
 * list, then each handle.
 */
#include "mididev/port_check.h"

#include "mididev/midi_manager.h"

namespace ql {

std::string SilentPortsReason(const TMidiManager& manager) {
  if (!manager.Loaded())
    return std::string("The MIDI engine library (") + kQLMidiLibraryFile +
           ") could not be loaded, so no song can be played.";
  if (manager.PortCount() == 0) return "There is no MIDI output device to play to.";
  std::string reasons;
  for (int i = 0; i < manager.PortCount(); ++i) {
    // One open port is enough to be heard, so reasons gathered for earlier slots are dropped.
    if (manager.PortHandle(i) != 0) return {};
    const std::string why = manager.Devices().LastOpenError();
    reasons += "The MIDI output \"" + manager.PortName(i) + "\" cannot be opened" +
               (why.empty() ? "." : ": " + why) + "\n";
  }
  // Removes the last line break.
  if (!reasons.empty()) reasons.pop_back();
  return reasons;
}

}  // namespace ql
