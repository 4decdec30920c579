// Every command over several files in one process: each file's result told apart, a file that
// fails passed over and said with its name, and the outputs of the writers named by -o DIR or
// --output-pattern, never two of them one file and never an input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using test::TRun;

const std::string kExamples = QL_EXAMPLES_DIR;
const std::string kHymn = kExamples + "/old-hundredth.qlc";
const std::string kEtude = kExamples + "/little-etude.qlc";

class SeveralFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Dir.path() / "out");
    fs::create_directory(Dir.path() / "tmp");
    // A MIDI file and a song file of the same name, and a file that is neither.
    test::TSmfTrackWriter track;
    track.NoteOn(0, 0, 60, 100).NoteOff(192, 0, 60).EndOfTrack();
    Midi = Dir.File("tune.mid");
    test::WriteFile(Midi, test::WriteSmf(0, 192, {track.bytes()}));
    test::TSongSpec song;
    song.Staffs = {test::TStaffSpec{}};
    Song = Dir.File("tune.qlc");
    test::WriteFile(Song, test::WriteSong(song));
    Bad = Dir.File("bad.qlc");
    test::WriteFile(Bad, test::Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'});
  }
  TRun Run(const std::string& args) {
    return test::RunShell("cd " + Dir.File("") + " && env -u XDG_RUNTIME_DIR TMPDIR=" +
                              Dir.File("tmp") + " " + QLPLAYER_CLI + " " + args,
                          Dir.File("stderr.txt"));
  }
  static std::string Read(const std::string& path) { return test::ReadWholeFile(path); }
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir.path() / "out"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TTempDir Dir;
  std::string Midi;
  std::string Song;
  std::string Bad;
};

// info and events: each file's part as one file alone gives it, under a line that names the
// file; a failing file in the middle is said with its name, the others still done, exit 1.
TEST_F(SeveralFiles, InfoAndEventsTellTheFilesApart) {
  const TRun hymn = Run("info " + kHymn);
  const TRun etude = Run("info " + kEtude);
  ASSERT_EQ(hymn.Exit, 0);
  EXPECT_EQ(hymn.Out.find("==>"), std::string::npos) << "one file keeps its output as it was";
  TRun both = Run("info " + kHymn + " " + Bad + " " + kEtude);
  EXPECT_EQ(both.Exit, 1);
  EXPECT_EQ(both.Out,
            "==> " + kHymn + " <==\n" + hymn.Out + "\n==> " + kEtude + " <==\n" + etude.Out);
  EXPECT_NE(both.Err.find("qlplayer-cli: " + Bad + ": "), std::string::npos) << both.Err;

  // JSON: one object a line, each naming its file first.
  const TRun json = Run("info -j " + kHymn + " " + Bad + " " + Midi);
  EXPECT_EQ(json.Exit, 1);
  std::istringstream lines(json.Out);
  std::vector<std::string> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(line);
  ASSERT_EQ(objects.size(), 2u) << json.Out;
  const std::string alone = Run("info -j " + kHymn).Out;
  EXPECT_EQ(objects[0], "{\"file\":\"" + kHymn + "\"," + alone.substr(1, alone.size() - 2));
  EXPECT_EQ(objects[1].rfind("{\"file\":\"" + Midi + "\",\"status\":", 0), 0u) << objects[1];

  const TRun events = Run("events " + Song + " " + Bad + " " + Midi);
  EXPECT_EQ(events.Exit, 1);
  EXPECT_EQ(events.Out, "# file " + Song + "\n" + Run("events " + Song).Out + "# file " + Midi +
                            "\n" + Run("events " + Midi).Out);
}

// Files worked on at once in worker processes: every command's output as one process gives it
// file by file, in the files' order, whatever order they finish in.
TEST_F(SeveralFiles, WorkersKeepTheFilesOrder) {
  // A long file among short ones finishes last of its neighbours.
  test::TSmfTrackWriter track;
  for (int i = 0; i < 20000; ++i) track.NoteOn(0, 0, 60 + i % 12, 100).NoteOff(24, 0, 60 + i % 12);
  track.EndOfTrack();
  const std::string longMidi = Dir.File("long.mid");
  test::WriteFile(longMidi, test::WriteSmf(0, 192, {track.bytes()}));
  const std::string files =
      Bad + " " + longMidi + " " + kHymn + " " + Bad + " " + Midi + " " + kEtude + " " + Song;
  for (const std::string command : {"info", "info --json", "events"}) {
    const TRun one = Run(command + " --jobs 1 " + files);
    const TRun three = Run(command + " --jobs 3 " + files);
    EXPECT_EQ(one.Exit, 1) << command;
    EXPECT_EQ(three.Exit, 1) << command;
    EXPECT_EQ(three.Out, one.Out) << command;
    EXPECT_EQ(three.Err, one.Err) << command;
  }
  TRun run = Run("render --jobs 1 --width 400 --height 300 --output-pattern out/%i-1.png " + files);
  EXPECT_EQ(run.Exit, 1);
  run = Run("render --jobs 4 --width 400 --height 300 --output-pattern out/%i-4.png " + files);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(Written().size(), 10u);
  for (const int i : {2, 3, 5, 6, 7}) {
    const std::string one = Read(Dir.File("out/" + std::to_string(i) + "-1.png"));
    EXPECT_FALSE(one.empty()) << i;
    EXPECT_EQ(Read(Dir.File("out/" + std::to_string(i) + "-4.png")), one) << i;
  }
  EXPECT_TRUE(fs::is_empty(Dir.path() / "tmp"));

  // Standard output closed part way: said once, and no more files handed out.
  run = Run("info --jobs 2 " + kHymn + " " + kEtude + " " + kHymn + " " + kEtude + " >&-");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "qlplayer-cli: standard output: Bad file descriptor\n");

  for (const std::string jobs : {"0", "-1", "x", "1025"}) {
    run = Run("events --jobs " + jobs + " " + kHymn);
    EXPECT_EQ(run.Exit, 2) << jobs;
    EXPECT_NE(run.Err.find("--jobs takes 1 to 1024, not '" + jobs + "'"), std::string::npos)
        << run.Err;
  }
}

// -o DIR: each output DIR/NAME.EXT; the format by --format or, for a pattern, by its name.
TEST_F(SeveralFiles, OutputsIntoAFolderOrByAPattern) {
  TRun run = Run("export-midi -o out " + kHymn + " " + Bad + " " + Midi);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("qlplayer-cli: " + Bad + ": "), std::string::npos) << run.Err;
  EXPECT_EQ(Written(), (std::vector<std::string>{"old-hundredth.mid", "tune.mid"}));
  EXPECT_EQ(Read(Dir.File("out/old-hundredth.mid")), Read(kExamples + "/old-hundredth.mid"));

  run = Run("render -f svg --width 300 --height 200 --output-dir=out/ " + kEtude + " " + Song);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(Read(Dir.File("out/little-etude.svg")).find("<svg"), std::string::npos);
  EXPECT_TRUE(fs::exists(Dir.File("out/tune.svg")));

  run = Run("export-midi --output-pattern 'out/%i-%f-%n%%.mid' " + Song + " " + Midi);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_TRUE(fs::exists(Dir.File("out/1-tune.qlc-tune%.mid")));
  EXPECT_TRUE(fs::exists(Dir.File("out/2-tune.mid-tune%.mid")));

  run = Run("render --width 300 --height 200 --output-pattern out/%n.svg " + kEtude);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(Read(Dir.File("out/little-etude.svg")).find("<svg"), std::string::npos);
}

// What cannot be planned is refused before anything is written: two outputs that are one
// file (by name or through a link), an output that is an input, a folder that is not there.
TEST_F(SeveralFiles, RefusesOutputsThatCollide) {
  fs::create_symlink(Midi, Dir.path() / "out" / "link.mid");
  fs::create_symlink("..", Dir.path() / "out" / "up");
  struct Case {
    std::string Args;
    int Exit;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {"export-midi " + Song + " " + Midi + " " + kHymn, 2, "several files need -o DIR"},
      {"export-midi -o out " + Song + " " + Midi, 2,
       Song + " and " + Midi + " would both be written to out/tune.mid"},
      {"export-midi --output-pattern out/x.mid " + Song + " " + Midi, 2, "would both be written"},
      {"export-midi --output-pattern out/%n.mid " + Song + " " + Dir.File("out/tune.qlc"), 2,
       "would both be written"},
      {"render --output-pattern out/up/out/%n.png " + Song + " " + Dir.File("out/tune.mid"), 2,
       "would both be written"},
      {"export-midi --output-pattern %n.mid " + Song + " " + Midi, 2,
       "the output is the input file " + Midi},
      {"export-midi --output-pattern out/link.mid " + Midi, 2,
       "out/link.mid: the output is the input file " + Midi},
      {"render-audio -o out " + Song + " " + Midi, 2, "would both be written to out/tune.wav"},
      {"export-midi --output-pattern out/%x.mid " + Song, 2, "takes %n, %f, %i and %% only"},
      {"export-midi --output-pattern out/% " + Song, 2, "takes %n, %f, %i and %% only"},
      {"export-midi -o out --output-pattern x " + Song, 2, "do not go together"},
      {"export-midi -o missing " + Song, 1, "qlplayer-cli: missing: No such file or directory"},
      {"export-midi -o " + Song + " " + Midi, 1, "Not a directory"},
      {"render -f gif -o out " + Song, 2, "--format takes png, svg or pdf"},
      {"render -f svg " + Song + " out/x.png", 2, "out/x.png is no .svg file"},
      {"render-audio -f mp3 -o out " + Song, 2, "--format takes wav, flac or ogg"},
      {"render-audio -f ogg " + Song + " out/x.wav", 2, "out/x.wav is no .ogg file"},
  };
  const std::string midi = Read(Midi);
  for (const Case& c : cases) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Exit, c.Exit) << c.Args << "\n" << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Args << "\n" << run.Err;
    EXPECT_EQ(Written(), (std::vector<std::string>{"link.mid", "up"})) << c.Args;
    EXPECT_TRUE(fs::is_empty(Dir.path() / "tmp")) << c.Args;
  }
  EXPECT_EQ(Read(Midi), midi);
}

}  // namespace
}  // namespace ql
