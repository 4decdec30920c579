// The bundled examples, as the tool reads them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

const std::string kExamples = QL_EXAMPLES_DIR;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

test::TRun RunTool(const test::TTempDir& dir, const std::string& arguments) {
  return test::RunShell(std::string(QLPLAYER_CLI) + " " + arguments, dir.File("stderr.txt"));
}

// The MIDI example is the chorale's own export, and the compressed chorale is the same
// song: regenerating one and not the others shows here.
TEST(BundledExamples, TheChoraleInEveryForm) {
  test::TTempDir dir;
  const std::string chorale = kExamples + "/old-hundredth.qlc";
  const std::string exported = dir.File("chorale.mid");
  const test::TRun exportRun = RunTool(dir, "export-midi " + chorale + " " + exported);
  ASSERT_EQ(exportRun.Exit, 0) << exportRun.Err;
  EXPECT_EQ(ReadAll(exported), ReadAll(kExamples + "/old-hundredth.mid"))
      << "examples/old-hundredth.mid is not what export-midi writes of the chorale";

  const test::TRun plain = RunTool(dir, "events " + chorale);
  const test::TRun compressed =
      RunTool(dir, "events " + kExamples + "/old-hundredth-compressed.qlc");
  ASSERT_EQ(plain.Exit, 0) << plain.Err;
  EXPECT_EQ(compressed.Out, plain.Out);

  const test::TRun info = RunTool(dir, "info " + kExamples + "/old-hundredth.mid");
  ASSERT_EQ(info.Exit, 0) << info.Err;
  EXPECT_NE(info.Out.find("Staffs:     6"), std::string::npos) << info.Out;  // the chorale's staffs
}

}  // namespace
}  // namespace ql
