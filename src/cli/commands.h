#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/midi_conversion_options.h"

namespace ql {
class TMusicScore;
}

namespace ql::cli {

// Exit codes of the tool.
enum : int { kExitOk = 0, kExitUnusable = 1, kExitUsage = 2 };

// Each command takes the arguments after its name and returns the exit code.
int InfoCommand(const std::vector<std::string>& args);
int EventsCommand(const std::vector<std::string>& args);
int ExportMidiCommand(const std::vector<std::string>& args);
int ExportMusicXmlCommand(const std::vector<std::string>& args);
int RenderAudioCommand(const std::vector<std::string>& args);
int PlayCommand(const std::vector<std::string>& args);
int DevicesCommand(const std::vector<std::string>& args);
int RenderCommand(const std::vector<std::string>& args);

// The score a file shows in a score view, as the player opens it: none when the file cannot
// be used (the person has been told why). A MIDI file is converted as the options say.
std::unique_ptr<TMusicScore> OpenScoreForView(const std::string& path,
                                              const TMidiConversionOptions& conversion = {});

}  // namespace ql::cli
