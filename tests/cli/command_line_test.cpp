// How every command of the tool reads its options: the GNU forms, per-command help, and the
// usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

const std::string kExamples = QL_EXAMPLES_DIR;
const std::string kSong = kExamples + "/little-etude.qlc";

class CommandLineTest : public ::testing::Test {
 protected:
  test::TRun Run(const std::string& args) {
    return test::RunShell("cd " + Dir.File("") + " && " + QLPLAYER_CLI + " " + args,
                          Dir.File("stderr.txt"));
  }
  test::TTempDir Dir;
};

TEST_F(CommandLineTest, AValueJoinedOrFollowingReachesTheCommand) {
  // The rate is judged before the song is opened, so the complaint shows the value arrived.
  for (const std::string form : {"--rate=5", "--rate 5", "-R 5", "-R5"}) {
    const test::TRun run = Run("render-audio " + kSong + " out.wav " + form);
    EXPECT_EQ(run.Exit, 2) << form;
    EXPECT_NE(run.Err.find("--rate takes 8000 to 192000 Hz"), std::string::npos) << form;
  }
  // Options may stand before or after the file, and in their short form.
  const std::string json = Run("info --json " + kSong).Out;
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json[0], '{');
  EXPECT_EQ(Run("info " + kSong + " --json").Out, json);
  EXPECT_EQ(Run("info -j " + kSong).Out, json);
}

TEST_F(CommandLineTest, DoubleDashEndsTheOptions) {
  // A file named like an option, or like the tool-wide --verbose, is a file after "--".
  for (const std::string name : {"--json", "--verbose", "-h"}) {
    const test::TRun run = Run("events -- " + name);
    EXPECT_EQ(run.Exit, 1) << name;
    EXPECT_NE(run.Err.find("qlplayer-cli: " + name + ": No such file or directory"),
              std::string::npos)
        << name << ": " << run.Err;
  }
  test::RunShell("cp " + kSong + " " + Dir.File("--json"), Dir.File("stderr.txt"));
  const test::TRun run = Run("info -- --json");
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("File:       --json"), std::string::npos) << run.Out;
}

TEST_F(CommandLineTest, EveryCommandHasItsHelpAndRefusesUnknownOptions) {
  for (const std::string command :
       {"info", "events", "export-midi", "render-audio", "play", "devices", "render"}) {
    for (const std::string help : {"-h", "--help"}) {
      const test::TRun run = Run(command + " " + help);
      EXPECT_EQ(run.Exit, 0) << command << " " << help;
      EXPECT_EQ(run.Out.rfind("usage: qlplayer-cli " + command, 0), 0u) << run.Out;
    }
    for (const std::string bad : {"--bogus", "-x", "--help=1"}) {
      const test::TRun run = Run(command + " " + kSong + " " + bad);
      EXPECT_EQ(run.Exit, 2) << command << " " << bad;
      EXPECT_TRUE(run.Out.empty()) << command << " " << bad;
      EXPECT_NE(run.Err.find("qlplayer-cli " + command + ": "), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find("usage: qlplayer-cli " + command), std::string::npos) << run.Err;
    }
  }
}

TEST_F(CommandLineTest, UsageErrorsOfTheToolItself) {
  struct Case {
    std::string Args;
    int Exit;
    std::string Shows;  // on stdout for exit 0, else on stderr
  };
  const std::vector<Case> cases = {
      {"-V", 0, "qlplayer-cli "},
      {"--version", 0, "qlplayer-cli "},
      {"-h", 0, "COMMAND --help"},
      {"render-audio " + kSong + " out.wav --rate", 2, "option '--rate' needs a value"},
      {"play " + kSong + " -d", 2, "option '--device' needs a value"},
      {"info --json=yes " + kSong, 2, "option '--json' takes no value"},
      {"info --items " + kSong, 2, "--items needs --json"},
      {"info", 2, "usage: qlplayer-cli info FILE..."},
      {"frobnicate", 2, "unknown command 'frobnicate'"},
  };
  for (const Case& c : cases) {
    const test::TRun run = Run(c.Args);
    EXPECT_EQ(run.Exit, c.Exit) << c.Args;
    EXPECT_NE((c.Exit == 0 ? run.Out : run.Err).find(c.Shows), std::string::npos)
        << c.Args << ": " << run.Out << run.Err;
  }
}

}  // namespace
}  // namespace ql
