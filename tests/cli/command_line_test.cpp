// How every command of the tool reads its options: the GNU forms, per-command help, and the
// usage errors.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "song_writer.h"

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

// A short option means one thing whatever the command: the letters of every command's help
// ("-S, --soundfont") never name two long options.
TEST_F(CommandLineTest, EachShortOptionHasOneMeaning) {
  std::map<char, std::string> meaning;
  const std::regex option("(^|\\s)-([A-Za-z]), --([a-z-]+)");
  for (const std::string command :
       {"info", "events", "export-midi", "render-audio", "play", "devices", "render"}) {
    const std::string help = Run(command + " --help").Out;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
      const char letter = (*it)[2].str()[0];
      const auto [known, added] = meaning.emplace(letter, (*it)[3].str());
      EXPECT_EQ(known->second, (*it)[3].str()) << "-" << letter << " in " << command;
    }
  }
  const std::map<char, std::string> expected = {
      {'d', "device"}, {'f', "format"}, {'g', "group"}, {'j', "json"},     {'o', "output-dir"},
      {'r', "repeat"}, {'R', "rate"},   {'s', "space"}, {'S', "soundfont"}};
  EXPECT_EQ(meaning, expected);
}

// The tool run with its standard output a pipe whose reader has already gone; its exit
// status, and what it said on stderr into errFile.
int RunIntoClosedPipe(const std::vector<std::string>& words, const std::string& errFile) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = words;
  std::vector<char*> argv;
  for (std::string& word : args) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A reader that goes away early (`| head -1`) makes the next write fail: the tool says so and
// ends with status 1, as for any output it cannot write, and leaves nothing behind, where a
// SIGPIPE would have killed it with 141 and left render's private runtime folder in $TMPDIR.
TEST_F(CommandLineTest, AClosedPipeIsAnOutputThatCannotBeWritten) {
  test::TSmfTrackWriter track;
  for (int i = 0; i < 20000; ++i) track.NoteOn(0, 0, 60 + i % 12, 100).NoteOff(24, 0, 60 + i % 12);
  track.EndOfTrack();
  const std::string song = Dir.File("long.mid");
  test::WriteFile(song, test::WriteSmf(0, 192, {track.bytes()}));
  std::filesystem::create_directory(Dir.path() / "tmp");

  // Far more lines than a pipe holds, and head gone after the first.
  const test::TRun head = test::RunShell("bash -c '" + std::string(QLPLAYER_CLI) + " events " +
                                             song + " | head -1; echo ${PIPESTATUS[0]}'",
                                         Dir.File("stderr.txt"));
  EXPECT_EQ(head.Out, "0 0 0 144 60 100\n1\n") << head.Err;
  EXPECT_EQ(head.Err, "qlplayer-cli: standard output: Broken pipe\n");

  const std::vector<std::vector<std::string>> commands = {
      {"events", song},
      {"info", "-j", song, kSong},
      {"export-midi", song, "-"},
      {"render", kSong, "-"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> words = {"env", "-u", "XDG_RUNTIME_DIR", "TMPDIR=" + Dir.File("tmp"),
                                      QLPLAYER_CLI};
    words.insert(words.end(), command.begin(), command.end());
    EXPECT_EQ(RunIntoClosedPipe(words, Dir.File("stderr.txt")), 1) << command[0];
    std::ifstream err(Dir.File("stderr.txt"));
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("Broken pipe"), std::string::npos) << command[0] << "\n" << said;
    // Said once, even though info had a second file to describe.
    EXPECT_EQ(said.find("Broken pipe"), said.rfind("Broken pipe")) << said;
    EXPECT_TRUE(std::filesystem::is_empty(Dir.path() / "tmp")) << command[0];
  }
}

}  // namespace
}  // namespace ql
