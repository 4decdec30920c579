// The exported examples rendered by Verovio (tools/verovio, installed there with npm): every
// file loads and renders with no error logged. Runs when the package is installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export/musicxml/musicxml_export.h"
#include "recording_ui.h"
#include "session/open_file.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

TEST(VerovioRendering, EveryExampleRendersWithoutErrors) {
  const std::filesystem::path tool = std::filesystem::path(QL_VEROVIO_DIR);
  if (!std::filesystem::exists(tool / "node_modules" / "verovio"))
    GTEST_SKIP() << "verovio is not installed in " << tool;
  const test::TTempDir dir;
  test::TRecordingUi ui;
  std::string files;
  for (const auto& entry : std::filesystem::directory_iterator(QL_EXAMPLES_DIR)) {
    TOpenedFile opened = OpenFile(entry.path().string());
    ASSERT_TRUE(opened.Opened() && opened.Score) << entry.path();
    const std::string out = dir.File(entry.path().filename().string() + ".musicxml");
    std::string error;
    ASSERT_TRUE(WriteMusicXmlFile(*opened.Score, out, error)) << error;
    files += " '" + out + "'";
  }
  const test::TRun run = test::RunShell(
      "cd '" + tool.string() + "' && node render_check.mjs" + files, dir.File("stderr.txt"));
  EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out.find("NOT LOADED"), std::string::npos) << run.Out;
}

}  // namespace
}  // namespace ql
