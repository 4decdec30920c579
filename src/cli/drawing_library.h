#pragma once

#include <string>
#include <vector>

// render draws through Qt Gui, which costs every other command milliseconds of loading at its
// start for nothing it uses: the drawing lives in a library of its own that the tool loads when
// render runs. The library finds the rest of the tool (the core, the session, the argument
// parsing) in the program that loads it, which exports it for that.

// The library's one entry: the render command on the arguments after its name.
extern "C" int QlRenderCommand(const std::vector<std::string>& args);

namespace ql::cli {

// The render command from the drawing library beside the engine; when the library cannot be
// loaded it says why and returns the exit code for a command that cannot run.
int LoadedRenderCommand(const std::vector<std::string>& args);

}  // namespace ql::cli
