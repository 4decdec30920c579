// The tool loads the MIDI engine library only for the commands that sound: without it the
// rest still runs.

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

TEST(EngineLoading, TheToolDoesNotNeedTheEngineToStart) {
  test::TTempDir dir;
  const test::TRun needed =
      test::RunShell(std::string("readelf -d ") + QLPLAYER_CLI, dir.File("stderr.txt"));
  if (needed.Exit != 0) GTEST_SKIP() << "readelf is missing (Debian package binutils)";
  EXPECT_NE(needed.Out.find("(NEEDED)"), std::string::npos) << needed.Out;
  EXPECT_EQ(needed.Out.find("libqlmid32b"), std::string::npos) << needed.Out;
  const test::TRun version =
      test::RunShell(std::string(QLPLAYER_CLI) + " --version", dir.File("stderr.txt"));
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out.rfind("qlplayer-cli ", 0), 0u) << version.Out;
}

}  // namespace
}  // namespace ql
