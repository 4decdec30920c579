#pragma once

#include <string>
#include <vector>

namespace ql::cli {

// Exit codes of the tool.
enum : int { kExitOk = 0, kExitUnusable = 1, kExitUsage = 2 };

// Each command takes the arguments after its name and returns the exit code.
int InfoCommand(const std::vector<std::string>& args);
int EventsCommand(const std::vector<std::string>& args);
int ExportMidiCommand(const std::vector<std::string>& args);
int RenderAudioCommand(const std::vector<std::string>& args);
int PlayCommand(const std::vector<std::string>& args);
int DevicesCommand(const std::vector<std::string>& args);

}  // namespace ql::cli
