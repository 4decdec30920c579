#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "smf_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

using test::Bytes;
using test::TSongSpec;
using test::TStaffSpec;

using test::TRun;

// GoogleTest builds a new fixture for each test, so songs and temporary files are not shared
// between tests.
class InfoCommand : public ::testing::Test {
 protected:
  // Runs the real tool with its temporary files kept in this test's directory.
  TRun Run(const std::string& args) {
    // Does nothing when the folder exists already, so a test can call Run repeatedly.
    std::filesystem::create_directories(Dir.path() / "tmp");
    // The arguments go into the shell line unquoted, which lets a test append redirections such as
    // ">/dev/full".
    return test::RunShell("TMPDIR=" + Dir.File("tmp") + " " + QLPLAYER_CLI + " " + args,
                          Dir.File("stderr.txt"));
  }

  std::string Song(const std::string& name, const Bytes& bytes) {
    const std::string path = Dir.File(name);
    test::WriteFile(path, bytes);
    return path;
  }

  // Counts the names that begin with "qlc". Call it after Run, which creates the folder:
  // directory_iterator throws when there is none.
  int LeftoverTempFiles() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.path() / "tmp"))
      count += entry.path().filename().string().rfind("qlc", 0) == 0;
    return count;
  }

  test::TTempDir Dir;
};

// The base song of these tests. It lists two bar lines, yet info counts four items, so expected
// counts are two above the number of records in the spec.
TSongSpec ChoirSong() {
  TSongSpec song;
  song.Title = "Ave";
  TStaffSpec staff;
  staff.Name = "Soprano";
  staff.Group = "Choir";
  staff.Channel = 4;
  staff.Program = 53;
  staff.BankSelect = 1;
  staff.Items = {test::BarLineRecord(15, 4), test::BarLineRecord(15, 5, 2)};
  song.Staffs = {staff};
  return song;
}

TEST_F(InfoCommand, DescribesASongAsJson) {
  TSongSpec spec = ChoirSong();
  // The space after each escape ends it; a hex digit there would be taken into the escape.
  spec.Title = "Pi\xF9 mosso \x80 5";  // Windows-1252: u with grave, euro sign
  const std::string path = Song("ave.qlc", test::WriteSong(spec));
  TRun run = Run("info " + path + " --json");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"status\":1,"), std::string::npos) << run.Out;
  // The one-byte characters come out as UTF-8: F9 as C3 B9, and 80 as E2 82 AC.
  EXPECT_NE(run.Out.find("\"title\":\"Pi\xC3\xB9 mosso \xE2\x82\xAC 5\""), std::string::npos);
  EXPECT_NE(run.Out.find("\"product\":\"Quillor Composer\""), std::string::npos);
  EXPECT_NE(run.Out.find("\"save_compressed\":false"), std::string::npos);
  EXPECT_NE(run.Out.find("{\"name\":\"Soprano\",\"group\":\"Choir\",\"channel\":4,"),
            std::string::npos);
  EXPECT_NE(run.Out.find("\"patch\":{\"bank_select\":true,\"bank\":0,\"program\":53}"),
            std::string::npos);
  EXPECT_NE(run.Out.find("\"item_count\":4,\"types\":[2,2,2,2],\"ticks\":0,\"lyric_lines\":0"),
            std::string::npos);
  // A sound file earns no remark, unlike the repaired copy further down.
  EXPECT_TRUE(run.Err.empty()) << run.Err;
  // The item list appears only on request; the types array above is there without it.
  EXPECT_EQ(run.Out.find("\"items\""), std::string::npos);

  // A song file's items, listed as a MIDI file's are.
  TRun items = Run("info " + path + " --json --items");
  ASSERT_EQ(items.Exit, 0) << items.Err;
  EXPECT_NE(items.Out.find("\"lyric_lines\":0,\"items\":[{\"type\":2,\"tick\":0,\"ticks\":0,"
                           "\"clef\":0},{\"type\":2,"),
            std::string::npos)
      << items.Out;

  TRun text = Run("info " + path);
  ASSERT_EQ(text.Exit, 0);
  EXPECT_NE(text.Out.find("Pi\xC3\xB9 mosso"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Soprano"), std::string::npos);
}

// Control characters in what the file says cannot act on the terminal or fake a line of the
// report; JSON escapes them its own way. A standard output that takes nothing is a failure.
// The player names a file that does not open in full; the tool names it as it was typed.
TEST_F(InfoCommand, AFileThatDoesNotOpenIsNamedAsTyped) {
  std::filesystem::create_directories(Dir.path() / "in");
  Song("in/trunc.qlc", Bytes{});
  const TRun run =
      test::RunShell("cd " + Dir.path().string() + " && " + QLPLAYER_CLI + " info in/trunc.qlc",
                     Dir.File("stderr.txt"));
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "qlplayer-cli: in/trunc.qlc: The file is empty (Error - Could not open)\n");
}

TEST_F(InfoCommand, TerminalOutputIsSafeAndMustBeWritten) {
  TSongSpec spec = ChoirSong();
  spec.Title = "Ave\x1B[2J\r\nStaffs:     99";
  const std::string path = Song("ave.qlc", test::WriteSong(spec));
  TRun text = Run("info " + path);
  ASSERT_EQ(text.Exit, 0) << text.Err;
  // The title shows as the window's header shows it, on one line and without its controls.
  EXPECT_NE(text.Out.find("Title:      Ave[2J Staffs:     99\n"), std::string::npos) << text.Out;
  EXPECT_EQ(text.Out.find('\x1B'), std::string::npos);
  TRun json = Run("info " + path + " --json");
  EXPECT_NE(json.Out.find("\"title\":\"Ave[2J Staffs:     99\""), std::string::npos) << json.Out;

  // Output far beyond stdio's buffer fails in a write before the last flush: the reason
  // is still the disk's.
  std::vector<test::SmfBytes> tracks;
  for (int i = 0; i < 40; ++i) {
    test::TSmfTrackWriter t;
    for (int n = 0; n < 100; ++n) t.NoteOn(0, i % 16, 60, 90).NoteOff(24, i % 16, 60);
    tracks.push_back(t.bytes());
  }
  const std::string big = Song("big.mid", test::WriteSmf(1, 96, tracks));
  for (const std::string& command : {"info " + path, "info --json " + path, "events " + path,
                                     "info --json --items " + big, "events " + big}) {
    TRun full = Run(command + " >/dev/full");
    EXPECT_EQ(full.Exit, 1) << command;
    EXPECT_NE(full.Err.find("qlplayer-cli: standard output: No space left on device"),
              std::string::npos)
        << command << full.Err;
    TRun closed = Run(command + " >&-");
    EXPECT_EQ(closed.Exit, 1) << command;
    EXPECT_NE(closed.Err.find("qlplayer-cli: standard output: Bad file descriptor"),
              std::string::npos)
        << command << closed.Err;
  }
}

TEST_F(InfoCommand, RepairsATextTransferredCopyAndLeavesNoTemporaryFile) {
  TSongSpec spec = ChoirSong();
  spec.Staffs[0].Items.push_back(test::BarLineRecord(15, 0, 10));  // holds a line feed byte
  const Bytes plain = test::WriteSong(spec);
  const std::string path = Song("sent.qlc", test::TextTransferred(plain));
  TRun run = Run("info " + path + " --json");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // Compared whole: the repair is reported in exactly one line, while the JSON still goes to
  // standard output and the exit status stays 0.
  EXPECT_EQ(run.Err,
            "qlplayer-cli: " + path + ": repaired a copy damaged by a text-mode transfer\n");
  // Three records in the spec plus the usual two: the added bar line survived the repair.
  EXPECT_NE(run.Out.find("\"item_count\":5"), std::string::npos) << run.Out;
  EXPECT_EQ(LeftoverTempFiles(), 0);
  // The original stays as it was.
  EXPECT_EQ(std::filesystem::file_size(path), test::TextTransferred(plain).size());
}

TEST_F(InfoCommand, SaysWhyAFileCannotBeUsed) {
  TSongSpec newer = ChoirSong();
  newer.Revision = 16;
  newer.WriterVersion = 0x0250;
  newer.WriterReleaseKind = 1;
  // As the bundled hymn came, less its last five bytes: every staff is read, but the
  // stream's end and check value are gone.
  std::ifstream hymn(std::string(QL_EXAMPLES_DIR) + "/old-hundredth-compressed.qlc",
                     std::ios::binary);
  Bytes cutHymn((std::istreambuf_iterator<char>(hymn)), std::istreambuf_iterator<char>());
  ASSERT_GT(cutHymn.size(), 5u);
  cutHymn.resize(cutHymn.size() - 5);
  TSongSpec preview = newer;
  preview.WriterReleaseKind = 0;
  TSongSpec release = newer;
  release.WriterReleaseKind = 2;
  struct Case {
    const char* Name;
    std::string Path;
    const char* Message;
  };
  const Case cases[] = {
      {"newer beta", Song("n1.qlc", test::WriteSong(newer)),
       ": File uses new format (2.80 Beta 1)"},
      {"newer preview", Song("n2.qlc", test::WriteSong(preview)),
       ": File uses new format (2.80 Preview 1)"},
      {"newer release", Song("n3.qlc", test::WriteSong(release)), ": File uses new format (2.80)"},
      {"empty file", Song("empty.qlc", {}), ".qlc: The file is empty (Error - Could not open)\n"},
      {"missing file", Dir.File("missing.qlc"),
       "missing.qlc: No such file or directory (Error - Could not open)"},
      {"a folder", Dir.path().string(), ": Is a directory (Error - Could not open)"},
      {"not a song", Song("text.qlc", {'h', 'e', 'l', 'l', 'o', '\n'}),
       ".qlc: Not a song file (Error - Could not open)\n"},
      {"compressed, cut after its last record", Song("cut.qlc", cutHymn),
       ".qlc: The file is damaged (Error - Could not open)\n"},
  };
  for (const Case& c : cases) {
    TRun run = Run("info " + c.Path + " --json");
    EXPECT_EQ(run.Exit, 1) << c.Name;
    EXPECT_TRUE(run.Out.empty()) << c.Name << ": " << run.Out;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
    // A copy that was repaired but still does not open is not reported as repaired.
    EXPECT_EQ(run.Err.find("repaired"), std::string::npos) << c.Name << ": " << run.Err;
    // Every message names the file the one way the tool's complaints do.
    EXPECT_EQ(run.Err.rfind("qlplayer-cli: " + c.Path + ": ", 0), 0u) << c.Name << ": " << run.Err;
  }
  EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(InfoCommand, DamagedSongThatIsNotTextTransferredFails) {
  Bytes bytes = test::WriteSong(ChoirSong());
  bytes.resize(bytes.size() - 3);
  bytes.push_back(10);  // a lone line feed: no text-mode transfer did this
  TRun run = Run("info " + Song("cut.qlc", bytes));
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err.find("repaired"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("Error - Could not open"), std::string::npos) << run.Err;
}

TEST_F(InfoCommand, UsageErrorsAndHelp) {
  struct Case {
    std::string Args;
    int Exit;
  };
  const std::string song = Song("ok.qlc", test::WriteSong(ChoirSong()));
  const Case cases[] = {{"", 2},           {"info", 2},   {"info " + song + " --bogus", 2},
                        {"frobnicate", 2}, {"--help", 0}, {"--version", 0}};
  for (const Case& c : cases) EXPECT_EQ(Run(c.Args).Exit, c.Exit) << "'" << c.Args << "'";
  EXPECT_NE(Run("--help").Out.find("info FILE"), std::string::npos);
}

}  // namespace
}  // namespace ql
