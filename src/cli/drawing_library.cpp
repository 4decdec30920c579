// The entry of the drawing library, the one symbol the tool looks up in it.
#include "cli/drawing_library.h"

#include "cli/commands.h"

extern "C" __attribute__((visibility("default"))) int QlRenderCommand(
    const std::vector<std::string>& args) {
  return ql::cli::RenderCommand(args);
}
