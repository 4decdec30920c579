// The practice options of the command line, through the real tool: what events prints with
// them, and the bad values each refused before anything is played or written.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

// The tests rely on this song's staffs: Soprano is staff 1 and has channel 0 to itself, there is
// an Alto, no staff is called Tenor, and there are fewer than 99 bars.
const std::string kCanon = std::string(QL_EXAMPLES_DIR) + "/evening-canon.qlc";

// The six numbers of one printed event, in column order. A column the line lacks stays 0, so a
// short line cannot pass for a sounding note.
struct TLine {
  long Time = 0;
  int Kind = 0, Port = 0, Status = 0, Data1 = 0, Data2 = 0;
};

std::vector<TLine> EventLines(const std::string& text) {
  std::vector<TLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TLine l;
    fields >> l.Time >> l.Kind >> l.Port >> l.Status >> l.Data1 >> l.Data2;
    lines.push_back(l);
  }
  return lines;
}

// MIDI keeps the message in the upper four bits of the status and the channel in the lower four,
// and a note-on of velocity 0 ends a note. So 0x93 with Data2 100 is a start on channel 3, while
// 0x93 with Data2 0 is not counted.
bool IsNoteOn(const TLine& l) {
  return l.Kind == 0 && (l.Status & 0xF0) == 0x90 && l.Data2 > 0;
}

class PracticeOptionsTest : public ::testing::Test {
 protected:
  // TMPDIR points into the test's own folder, which keeps temporary files apart from those of
  // other tests. The folder may exist from an earlier Run; create_directories accepts that.
  test::TRun Run(const std::string& args) {
    std::filesystem::create_directories(Dir.path() / "tmp");
    return test::RunShell("TMPDIR=" + Dir.File("tmp") + " " + QLPLAYER_CLI + " " + args,
                          Dir.File("stderr.txt"));
  }
  test::TTempDir Dir;
};

TEST_F(PracticeOptionsTest, EventsPrintWhatWouldBePlayed) {
  const test::TRun plain = Run("events " + kCanon);
  ASSERT_EQ(plain.Exit, 0) << plain.Err;
  const std::vector<TLine> song = EventLines(plain.Out);
  int songNotes = 0, sopranoNotes = 0;
  for (const TLine& l : song) {
    songNotes += IsNoteOn(l);
    sopranoNotes += IsNoteOn(l) && (l.Status & 0x0F) == 0;
  }
  // With no soprano notes the mute cases would expect the full count and pass even if muting did
  // nothing.
  ASSERT_GT(sopranoNotes, 0);
  struct Case {
    std::string Options;
    int Notes;  // the note starts expected
  };
  // Tempo and transposition move notes in time or pitch but must not change how many start. A
  // staff may be given by name, in either case, or by its number from 1. Three rounds of a loop
  // triple the starts: 40 would become 120.
  const Case cases[] = {
      {"--tempo 100", songNotes},
      {"--mute Soprano", songNotes - sopranoNotes},
      {"--mute 1", songNotes - sopranoNotes},
      {"--solo soprano", sopranoNotes},
      {"--loop 3", 3 * songNotes},
      {"--tempo 50 --transpose -2", songNotes},
  };
  for (const Case& c : cases) {
    const test::TRun run = Run("events " + c.Options + " " + kCanon);
    ASSERT_EQ(run.Exit, 0) << c.Options << ": " << run.Err;
    int notes = 0;
    for (const TLine& l : EventLines(run.Out)) notes += IsNoteOn(l);
    EXPECT_EQ(notes, c.Notes) << c.Options;
  }
  // Values of 100 percent change nothing, so the output must match the plain run exactly, not just
  // in its note count.
  EXPECT_EQ(Run("events --tempo 100 --volume Alto=100 " + kCanon).Out, plain.Out);
}

// A negative channel counts the note starts of all channels; otherwise the low four bits of the
// status must equal it, so 0x94 is counted for channel 4.
int NoteStarts(const std::string& text, int channel = -1) {
  int notes = 0;
  for (const TLine& l : EventLines(text))
    notes += IsNoteOn(l) && (channel < 0 || (l.Status & 0x0F) == channel);
  return notes;
}

// The file's last track is split into two staffs on channel 4, by the keys of its hands:
// each mute takes one hand, both take the channel.
TEST_F(PracticeOptionsTest, AMidiFilesStaffsOfOneChannelAreMutedApart) {
  const std::string file = std::string(QL_EXAMPLES_DIR) + "/old-hundredth.mid";
  const std::string plain = Run("events " + file).Out;
  const int all = NoteStarts(plain);
  const int channel4 = NoteStarts(plain, 4);
  const int lower = all - NoteStarts(Run("events --mute 5 " + file).Out);
  const int upper = all - NoteStarts(Run("events --mute 6 " + file).Out);
  EXPECT_GT(lower, 0);
  EXPECT_GT(upper, 0);
  // A note taken by both mutes would push the sum over the channel's count, and one taken by
  // neither would leave it short.
  EXPECT_EQ(lower + upper, channel4);
  const std::string both = Run("events --mute 5 --mute 6 " + file).Out;
  EXPECT_EQ(NoteStarts(both, 4), 0);
  EXPECT_EQ(NoteStarts(both), all - channel4);
}

TEST_F(PracticeOptionsTest, BadValuesAreRefusedAndNothingIsPrinted) {
  struct Case {
    std::string Options;
    const char* Says;
  };
  const Case cases[] = {
      {"--tempo 20", "the tempo must be 25 to 200 percent, not 20"},
      {"--tempo fast", "--tempo takes a percent"},
      {"--transpose 13", "the transposition must be -12 to +12"},
      {"--bars 3-2", "before its start at bar 3"},
      {"--bars 1-99", "there is no bar 99"},
      {"--from-bar 0", "there is no bar 0"},
      {"--bars x", "--bars takes A-B"},
      {"--loop 0", "--loop takes how many times"},
      {"--mute Tenor", "the song has no staff named 'Tenor'"},
      {"--volume Alto=151", "volume must be 0 to 150"},
      {"--volume Alto", "--volume takes NAME=PERCENT"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"events", "export-midi"}) {
      const std::string out = Dir.File("out.mid");
      // Only export-midi is given an output path, so the check for a leftover file bears on that
      // command alone; events is held to an empty standard output.
      const std::string args = std::string(command) + " " + c.Options + " " + kCanon +
                               (std::string(command) == "export-midi" ? " " + out : "");
      const test::TRun run = Run(args);
      EXPECT_EQ(run.Exit, 2) << args;
      EXPECT_NE(run.Err.find(c.Says), std::string::npos) << args << ": " << run.Err;
      EXPECT_TRUE(run.Out.empty()) << args;
      EXPECT_FALSE(std::filesystem::exists(out)) << args;
    }
  }
}

// One WAV a voice, named by the title and the staff, each its voice louder than the rest:
// no two tracks are alike.
TEST_F(PracticeOptionsTest, RehearsalTracksAreOneFileAVoice) {
  const std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(soundFont))
    GTEST_SKIP() << "TimGM6mb.sf2 is missing (Debian package timgm6mb-soundfont)";
  const std::string folder = Dir.File("tracks");
  std::filesystem::create_directories(folder);
  const test::TRun run =
      Run("render-audio --rehearsal " + folder + " --format wav --tempo 150" +
          " --bars 1-2 --rehearsal-balance 20 --soundfont " + soundFont + " --rate 8000 " + kCanon);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  std::vector<std::string> contents;
  for (const char* voice : {"Soprano", "Alto", "Violin", "Viola", "Cello"}) {
    const std::string path = folder + "/Evening Canon - " + voice + ".wav";
    EXPECT_NE(run.Err.find(path), std::string::npos) << run.Err;
    contents.push_back(test::ReadWholeFile(path));
    // A plain WAV header is 44 bytes, so a larger file has samples behind it.
    ASSERT_GT(contents.back().size(), 44u) << path;
    EXPECT_EQ(contents.back().substr(0, 4), "RIFF") << path;
  }
  for (std::size_t i = 0; i < contents.size(); ++i)
    for (std::size_t j = i + 1; j < contents.size(); ++j) EXPECT_NE(contents[i], contents[j]);
  // Counting the folder's entries catches a sixth track or a temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            5);
  // A folder that does not exist is a failure of the run, exit 1, while a balance above 100 is a
  // usage error, exit 2.
  EXPECT_EQ(Run("render-audio --rehearsal " + Dir.File("none") + " " + kCanon).Exit, 1);
  EXPECT_EQ(Run("render-audio --rehearsal " + folder + " --rehearsal-balance 101 " + kCanon).Exit,
            2);
}

}  // namespace
}  // namespace ql
