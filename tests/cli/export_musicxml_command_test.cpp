/*
 * Runs the command-line tool's export-musicxml command on the bundled examples and judges it from
 * outside, by exit code, output text and the files left behind. Each test makes its own temporary
 * directory and passes it to RunTool, which collects stderr there, while Example supplies quoted
 * input paths. Checks that need xmllint or unzip first ask Have and are left out when the program
 * is absent. Exit codes are part of what is tested: 2 for refusing to write over the input, 1 for
 * a song or an output path that fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

test::TRun RunTool(const test::TTempDir& dir, const std::string& args) {
  return test::RunShell(std::string(QLPLAYER_CLI) + " " + args, dir.File("stderr.txt"));
}

// The single quotes are for the shell, so a directory with spaces stays one argument. Calls that
// open the file directly must build the path without them.
std::string Example(const std::string& name) {
  return std::string("'") + QL_EXAMPLES_DIR + "/" + name + "'";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The command's exit status is 0 when the shell finds the program, and its output is discarded to
// keep the test log readable.
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ExportMusicXmlCommand, WritesEveryExampleWellFormed) {
  const test::TTempDir dir;
  const test::TRun run = RunTool(
      dir, "export-musicxml -o '" + dir.path().string() + "' " + Example("little-etude.qlc") + " " +
               Example("repeats-and-signs.qlc") + " " + Example("old-hundredth.mid"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  for (const char* name : {"little-etude", "repeats-and-signs", "old-hundredth"}) {
    const std::string out = dir.File(std::string(name) + ".musicxml");
    const std::string text = ReadAll(out);
    // With a start position of 0, rfind can match only at the very beginning, so nothing may
    // precede the XML declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << name;
    EXPECT_NE(text.find("<score-partwise version=\"4.0\">"), std::string::npos) << name;
    if (Have("xmllint")) {
      // --nonet keeps xmllint from fetching anything over the network, and without a validation
      // option it checks well-formedness only.
      EXPECT_EQ(std::system(("xmllint --noout --nonet '" + out + "'").c_str()), 0) << name;
    }
  }
}

TEST(ExportMusicXmlCommand, CompressedFormIsAZipWithItsContainer) {
  if (!Have("unzip")) GTEST_SKIP() << "unzip is not installed";
  const test::TTempDir dir;
  // No --mxl is given here, so the extension alone selects the compressed form, and upper case
  // must work too.
  const std::string out = dir.File("etude.MXL");
  ASSERT_EQ(RunTool(dir, "export-musicxml " + Example("little-etude.qlc") + " '" + out + "'").Exit,
            0);
  const test::TRun list = test::RunShell("unzip -Z1 '" + out + "'", dir.File("unzip.txt"));
  // The comparison is exact, so it fixes the order of the entries as well as their names: mimetype
  // comes first, and no extra entry is allowed.
  EXPECT_EQ(list.Out, "mimetype\nMETA-INF/container.xml\nscore.musicxml\n");
  const test::TRun check = test::RunShell("unzip -tq '" + out + "'", dir.File("unzip.txt"));
  EXPECT_EQ(check.Exit, 0) << check.Out;
  const test::TRun container =
      test::RunShell("unzip -p '" + out + "' META-INF/container.xml", dir.File("unzip.txt"));
  EXPECT_NE(container.Out.find("full-path=\"score.musicxml\""), std::string::npos);
  const test::TRun score =
      test::RunShell("unzip -p '" + out + "' score.musicxml", dir.File("unzip.txt"));
  const test::TRun plain = RunTool(dir, "export-musicxml " + Example("little-etude.qlc") + " -");
  // Two separate runs must agree byte for byte, so the score cannot hold anything that varies from
  // run to run.
  EXPECT_EQ(score.Out, plain.Out);
  // --mxl names the outputs of -o for the compressed form.
  ASSERT_EQ(RunTool(dir, "export-musicxml --mxl -o '" + dir.path().string() + "' " +
                             Example("evening-canon.qlc"))
                .Exit,
            0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("evening-canon.mxl")));
}

TEST(ExportMusicXmlCommand, KeepsTheOutputRules) {
  const test::TTempDir dir;
  // Standard output.
  const test::TRun out = RunTool(dir, "export-musicxml " + Example("evening-canon.qlc") + " -");
  EXPECT_EQ(out.Exit, 0);
  EXPECT_NE(out.Out.find("</score-partwise>"), std::string::npos);
  // Never the input.
  const std::string song = dir.File("song.qlc");
  std::filesystem::copy_file(std::string(QL_EXAMPLES_DIR) + "/evening-canon.qlc", song);
  const std::string before = ReadAll(song);
  EXPECT_EQ(RunTool(dir, "export-musicxml '" + song + "' '" + song + "'").Exit, 2);
  EXPECT_EQ(ReadAll(song), before);
  // A file that is no song: exit 1, and an old output stays as it was.
  const std::string junk = dir.File("junk.qlc");
  std::ofstream(junk) << "not a song";
  const std::string old = dir.File("old.musicxml");
  std::ofstream(old) << "old";
  // The output must not be opened for truncation before the song has been read, or the old text
  // would be lost.
  EXPECT_EQ(RunTool(dir, "export-musicxml '" + junk + "' '" + old + "'").Exit, 1);
  EXPECT_EQ(ReadAll(old), "old");
  // A folder that cannot be written to.
  const test::TRun blocked = RunTool(dir, "export-musicxml " + Example("evening-canon.qlc") + " '" +
                                              dir.File("missing/out.musicxml") + "'");
  EXPECT_EQ(blocked.Exit, 1);
  EXPECT_NE(blocked.Err.find("missing/out.musicxml"), std::string::npos);
}

TEST(ExportMusicXmlCommand, ReadableNotationOfAMidiFile) {
  const test::TTempDir dir;
  const test::TRun exact = RunTool(dir, "export-musicxml " + Example("old-hundredth.mid") + " -");
  const test::TRun readable =
      RunTool(dir, "export-musicxml --readable " + Example("old-hundredth.mid") + " -");
  ASSERT_EQ(exact.Exit, 0);
  ASSERT_EQ(readable.Exit, 0);
  // This shows only that the option changes the result for this file, not which notation is
  // chosen.
  EXPECT_NE(exact.Out, readable.Out);
}

}  // namespace
}  // namespace ql
