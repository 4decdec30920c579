// Qt Gui is loaded by render alone: the dynamic loader's own list of what a command loads.
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

const std::string kHymn = std::string(QL_EXAMPLES_DIR) + "/old-hundredth.qlc";

TEST(DrawingLibrary, OnlyRenderLoadsQtGui) {
  const test::TTempDir dir;
  const auto loaded = [&](const std::string& command) {
    // LD_DEBUG=libs makes the loader trace its library searches on stderr, so the returned Err
    // holds both the trace and the tool's own messages. The assignment prefixes the command and
    // applies to that one process.
    const test::TRun run = test::RunShell(
        "LD_DEBUG=libs " + std::string(QLPLAYER_CLI) + " " + command, dir.File("stderr.txt"));
    EXPECT_EQ(run.Exit, 0) << command << "\n" << run.Err.substr(0, 2000);
    return run.Err;
  };
  for (const std::string& command :
       {"info " + kHymn, "events " + kHymn, "export-midi " + kHymn + " " + dir.File("hymn.mid")}) {
    const std::string libraries = loaded(command);
    // The bare prefix rules out every Qt 6 library, not just Gui.
    EXPECT_EQ(libraries.find("libQt6"), std::string::npos) << command;
    EXPECT_EQ(libraries.find("libqlrender"), std::string::npos) << command;
  }
  const std::string drawing = loaded("render " + kHymn + " " + dir.File("hymn.png"));
  // These positive checks also show that the trace names libraries at all; with an empty trace the
  // absence checks above would pass.
  EXPECT_NE(drawing.find("libqlrender"), std::string::npos);
  EXPECT_NE(drawing.find("libQt6Gui"), std::string::npos);
}

}  // namespace
}  // namespace ql
