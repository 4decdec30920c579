/*
 * Writes small MIDI files to a temporary folder, opens them with OpenMidiFileScore and checks the
 * result code, the shaped score, the caller's event buffer and what the user was shown. The UI
 * object is declared before the call and is not passed to it; the test then reads from it what the
 * call displayed. The last two tests go other ways: one raises a real SIGINT against the terminal
 * UI, the other runs the command-line player on a file.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "import/open_midi_score.h"
#include "import_test_support.h"
#include "perform/midi_buffer.h"
#include "platform/terminal_ui.h"
#include "recording_ui.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql::test {
namespace {

// The notes fill 384 ticks at 192 a quarter, half of a 4/4 bar, so the conversion has a rest to
// add.
SmfBytes TwoTracks() {
  TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000).EndOfTrack();
  TSmfTrackWriter piano = Melody({{0, 60, 192}, {0, 64, 192}});
  return WriteSmf(1, 192, {conductor.bytes(), piano.bytes()});
}

class TCancellingUi : public TRecordingUi {
 public:
  // True from the first query, so the conversion is cancelled however early it asks.
  bool LongTaskCancelled() override { return true; }
};

TEST(OpenMidiScore, ShapesTheConvertedSong) {
  TTempDir dir;
  const std::string path = dir.File("Moonlight.sonata.mid");
  WriteFile(path, TwoTracks());
  TRecordingUi ui;
  TMidiSongEventBuf buffer(16);
  TOpenedMidiScore opened = OpenMidiFileScore(path, &buffer);
  ASSERT_EQ(opened.Result, TMidiOpenResult::Opened);
  const TMusicScore& score = *opened.Score;
  EXPECT_STREQ(score.Title, "Moonlight.sonata");  // the name without folder and extension
  ASSERT_EQ(score.StaffCount(), 1);               // the conductor staff is gone
  EXPECT_STREQ(score.GetStaff(0)->StaffName, "Staff");
  EXPECT_EQ(score.ViewStaffSpace, 6);
  EXPECT_EQ(score.ShowStaffNames, 1);
  EXPECT_EQ(score.MeasureNumberStyle, 3);
  EXPECT_EQ(score.MeasureNumberInterval, 3);
  // Each note counts twice, as its on and its off: 1 + 2 * 2 = 5.
  EXPECT_EQ(buffer.Count(), 5);  // the file's own events: a tempo and two notes
  EXPECT_EQ(ui.WaitCursorDepth, 0);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(OpenMidiScore, UnreadableAndCancelled) {
  TTempDir dir;
  TMidiSongEventBuf buffer(16);
  // A marker event: filling the buffer from TwoTracks would change the count of 1 checked at the
  // end.
  buffer.AddTempo(0, 100);
  {
    TRecordingUi ui;
    const std::string missing = dir.File("missing.mid");
    EXPECT_EQ(OpenMidiFileScore(missing, &buffer).Result, TMidiOpenResult::Unreadable);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, "There was a problem reading the file!");
    EXPECT_EQ(ui.Messages[0].Caption, missing);
  }
  {
    TCancellingUi ui;
    const std::string path = dir.File("song.mid");
    WriteFile(path, TwoTracks());
    TOpenedMidiScore opened = OpenMidiFileScore(path, &buffer);
    EXPECT_EQ(opened.Result, TMidiOpenResult::Cancelled);
    EXPECT_FALSE(opened.Score);
    // The wait cursor must be released on the cancelled path too.
    EXPECT_EQ(ui.WaitCursorDepth, 0);
  }
  EXPECT_EQ(buffer.Count(), 1);  // the buffer is filled only after a good conversion
}

TEST(OpenMidiScore, InterruptCancelsTheTerminalsLongTask) {
  std::FILE* sink = std::tmpfile();
  ASSERT_TRUE(sink);
  TTerminalUiServices terminal(sink);
  // Must come before the raise: under the default action SIGINT would end the test process.
  terminal.BeginLongTask("Working");
  EXPECT_FALSE(terminal.LongTaskCancelled());
  ::raise(SIGINT);  // caught: the task only learns of it
  EXPECT_TRUE(terminal.LongTaskCancelled());
  terminal.EndLongTask();
  EXPECT_FALSE(terminal.LongTaskCancelled());
  // With a null new action, sigaction only reads the current handler.
  struct sigaction now = {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // put back as it was
  std::fclose(sink);
}

TEST(OpenMidiScore, InfoListsTheConvertedStaffs) {
  TTempDir dir;
  const std::string path = dir.File("two.mid");
  WriteFile(path, TwoTracks());
  const TRun run =
      RunShell(std::string(QLPLAYER_CLI) + " info " + path + " --json", dir.File("stderr.txt"));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"title\":\"two\""), std::string::npos) << run.Out;
  // Boundary bar, clef, time signature, the two quarters, the half rest that completes
  // the bar, and the closing bar.
  EXPECT_NE(run.Out.find("\"staffs\":[{\"name\":\"Staff\""), std::string::npos) << run.Out;
  // The ticks add up as 192 + 192 + 384 = 768.
  EXPECT_NE(run.Out.find("\"types\":[2,0,5,8,8,9,2],\"ticks\":768"), std::string::npos) << run.Out;
}

}  // namespace
}  // namespace ql::test
