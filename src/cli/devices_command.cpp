/*
 * Prints what the MIDI manager found to standard output: the output devices first, then the audio
 * output and, when there is one, the sequencer's problem. The words are parsed before
 * StartMidiManager runs, so asking for help or giving a wrong option starts no MIDI. If the
 * manager did not load, nothing is printed here and the exit code is kExitUnusable.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "session/play_session.h"

namespace ql::cli {

int DevicesCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "devices",
      .Arguments = "",
      .Help =
          "the MIDI output devices, one a line: the id and the name that play --device takes,\n"
          "  then, after a tab, why the device would not play when that is known; then the\n"
          "  audio output the built-in synth plays through (\"audio: pulseaudio, ...\") and,\n"
          "  where there is no ALSA sequencer, why (\"no ALSA sequencer: ...\")\n",
      .Options = {},
      .MinFiles = 0,
      .MaxFiles = 0};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const auto manager = StartMidiManager();
  if (!manager->Loaded()) return kExitUnusable;
  const TMidiDevices& devices = manager->Devices();
  TMidiOutCaps caps;
  for (int id = kMidiMapperId; id < devices.OutCount(); ++id) {
    // An id without capabilities is passed over, so the ids printed may have gaps: a line's
    // position does not give its id.
    if (!devices.OutCaps(id, caps)) continue;
    const std::string problem = devices.OutProblem(id);
    std::printf("%d\t%s%s%s\n", id, caps.Name.c_str(), problem.empty() ? "" : "\t",
                problem.c_str());
  }
  std::printf("audio: %s\n", devices.AudioOutput().c_str());
  if (const std::string problem = devices.SequencerProblem(); !problem.empty())
    std::printf("%s\n", problem.c_str());
  return kExitOk;
}

}  // namespace ql::cli
