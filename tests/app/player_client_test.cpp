/*
 * Runs the whole player on songs and MIDI files that the tests write themselves, then checks the
 * score on screen, the header lines, the status text, the recorded messages and the MIDI captured
 * in a file. App, Client, Messages, Home and Capture come from the AppTest fixture; a test calls
 * Start before it uses App or Client, and prepares environment variables and command line files
 * before that. Messages collects what the program says, so a test that opens several files clears
 * it in between. Playing takes real time, so the songs are short and their ends are awaited with
 * WaitUntil, which takes a condition and a limit in milliseconds.
 */
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "capture_lines.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "smf_writer.h"
#include "song_writer.h"

namespace ql::test {
namespace {

// WriteRepeatSong hands this to BarLineRecord, while its tempo and note records take the song's
// own revision.
constexpr int kBarItemsRevision = 15;

// A song whose staffs are in the given groups, each with a few quarter notes; at a fast
// tempo it plays for well under a second.
void WriteGroupedSong(const std::string& path, const std::vector<std::string>& groups,
                      const std::string& title = "Grouped", int tempo = 600) {
  // Staff i is named "Staff i" and put on channel i, so more than 16 groups would leave the MIDI
  // channel range. At the default tempo of 600 the four quarters take 0.4 s; at 180 they take 1.33
  // s, which the auto repeat test counts on.
  TSongSpec song;
  song.Title = title;
  song.Author = "Someone";
  // The tags are here so that the header test can see that they reach the label as plain
  // characters and not as bold text.
  song.Copyright1 = "(c) 1999 <b>Not bold</b>";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(i);
    staff.Group = groups[i];
    staff.Channel = static_cast<int>(i);
    TTempoFields fast;
    fast.Tempo = tempo;
    staff.Items.push_back(TempoRecord(song.Revision, fast));
    // Four different positions, -2 to 1, so no note repeats the one before it.
    for (int n = 0; n < 4; ++n) staff.Items.push_back(MusicNoteRecord(song.Revision, n - 2));
    song.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(song));
}

// Two bars and a repeat back to the start, then a last bar: the first two bars sound
// twice.
void WriteRepeatSong(const std::string& path) {
  // The staff holds 15 records: tempo, four notes, bar line, four notes, closing repeat, four
  // notes. The repeat test relies on this order for its item numbers and on the count of 8 + 8 + 4
  // notes. At 480 quarters a minute those 20 quarters last 2.5 s.
  TSongSpec song;
  song.Title = "Repeats";
  TStaffSpec staff;
  TTempoFields fast;
  fast.Tempo = 480;
  staff.Items.push_back(TempoRecord(song.Revision, fast));
  for (int bar = 0; bar < 3; ++bar) {
    for (int n = 0; n < 4; ++n) staff.Items.push_back(MusicNoteRecord(song.Revision, bar * 2 - n));
    if (bar == 0) staff.Items.push_back(BarLineRecord(kBarItemsRevision, kBarSingle));
    if (bar == 1) staff.Items.push_back(BarLineRecord(kBarItemsRevision, kBarMasterRepeatClose));
  }
  song.Staffs.push_back(staff);
  WriteFile(path, WriteSong(song));
}

// The mask drops the channel, so notes of every channel count. A note-on with velocity 0 is a
// note-off by the MIDI standard and is left out.
int NoteOns(const std::vector<TCapturedMessage>& lines) {
  int count = 0;
  for (const TCapturedMessage& c : lines)
    if ((c.Status & 0xF0) == 0x90 && c.Data2 > 0) ++count;
  return count;
}

TEST_F(AppTest, StartsOnTheDefaultScore) {
  Start();
  EXPECT_EQ(App->Frame().windowTitle(), "Untitled - QLPlayer");
  EXPECT_EQ(Client().CurrentScore(), App->DefaultScore.get());
  EXPECT_EQ(Client().HeaderLine(101)->text(), "Quillor Player");
  EXPECT_EQ(Client().HeaderLine(102)->text(), "by Quillor Software, Inc.");
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");
  // The focus is checked only where the window became active, since a platform may refuse
  // activation and the test would then fail for no fault of the program.
  EXPECT_TRUE(Client().TopView().hasFocus() || !App->Frame().isActiveWindow());
  EXPECT_FALSE(App->IdleTimerActive());  // nothing plays: no timer runs
  EXPECT_TRUE(Messages.Messages.empty());
}

// The table fixes how groups map to views. The upper view takes the first staff's group, even
// "Hidden". The lower view takes the first later group that differs from it and is not "Hidden":
// Standard, Hidden, Strings gives Standard above and Strings below. With no such group the lower
// view holds the default score, is hidden, and the split stands at 100 percent.
TEST_F(AppTest, GroupsDecideTheLowerViewAndTheSplit) {
  struct Case {
    std::vector<std::string> Groups;
    bool BottomUsed;
    std::string TopGroup, BottomGroup;
  };
  const Case cases[] = {
      {{"Standard", "Standard"}, false, "Standard", ""},
      {{"Standard", "Hidden", "Strings"}, true, "Standard", "Strings"},
      {{"Standard", "Hidden"}, false, "Standard", ""},
      {{"Hidden", "Standard"}, true, "Hidden", "Standard"},
      {{"Hidden", "Hidden"}, false, "Hidden", ""},
      {{"Choir", "choir"}, true, "Choir", "choir"},  // groups compare with case
  };
  Start();
  Client().resize(800, 600);
  for (const Case& c : cases) {
    // One path is rewritten for each case, so every opening has to read the file again and replace
    // both views of the case before.
    const std::string path = File("groups.qlc");
    WriteGroupedSong(path, c.Groups);
    Client().OpenSong(path);
    const std::string label = testing::PrintToString(c.Groups);
    EXPECT_EQ(Client().BottomViewUsed(), c.BottomUsed) << label;
    EXPECT_EQ(Client().TopView().View().GroupName, c.TopGroup) << label;
    EXPECT_EQ(Client().SplitPercent(), c.BottomUsed ? 50 : 100) << label;
    if (c.BottomUsed)
      EXPECT_EQ(Client().BottomView().View().GroupName, c.BottomGroup) << label;
    else
      EXPECT_EQ(Client().BottomView().View().Score, App->DefaultScore.get()) << label;
    // Index 1 is the lower pane; its size has to be zero exactly when the view is unused.
    const QList<int> sizes = Client().Splitter().sizes();
    EXPECT_EQ(sizes[1] == 0, !c.BottomUsed) << label;
    // One group leaves no empty strip for the lower view.
    EXPECT_EQ(Client().BottomView().isHidden(), !c.BottomUsed) << label;
  }
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(AppTest, OpeningSetsHeaderCaptionAndHistory) {
  Start();
  const std::string path = File("My Song.qlc");
  // The byte E9 is an accented e in Windows-1252. The space after it matters in the source too: a
  // hex escape runs on over hex digits, so a letter such as "a" there would become part of it.
  WriteGroupedSong(path, {"Standard"}, "Caf\xe9 <i>Song</i>");
  Client().OpenSong(path);
  EXPECT_EQ(App->Frame().windowTitle(), "My Song - QLPlayer");
  // Windows-1252 text arrives as UTF-8 and plain text: markup shows as written.
  EXPECT_EQ(Client().HeaderLine(101)->text(), QString::fromUtf8("Caf\u00e9 <i>Song</i>"));
  EXPECT_EQ(Client().HeaderLine(101)->textFormat(), Qt::PlainText);
  EXPECT_EQ(Client().HeaderLine(103)->text(), "(c) 1999 <b>Not bold</b>");
  EXPECT_EQ(Client().HeaderLine(101)->font().pixelSize(), 38);
  // The label height is cut to whole pixels: 1.3 * 38 = 49.4 gives 49.
  EXPECT_EQ(Client().HeaderLine(101)->height(), static_cast<int>(1.3 * 38));
  // The history is loaded before its entries are read, here and again after the second opening.
  App->LoadHistory();
  EXPECT_EQ(App->History.Entries()[0].FileName, path);
  // A relative name goes into the history in full.
  const std::filesystem::path here = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is changed just for the one relative
  // opening and put back before anything is checked. Both openings name the same file, and the
  // history keeps a single entry with the full path.
  std::filesystem::current_path(Home.Temp().path());
  Client().OpenSong("./My Song.qlc");
  std::filesystem::current_path(here);
  App->LoadHistory();
  EXPECT_EQ(App->History.Entries()[0].FileName, path);
  EXPECT_EQ(App->History.Count(), 1);
  EXPECT_EQ(App->History.Entries()[0].Title, "Caf\u00e9 <i>Song</i>");
}

// None of these files exists, so the kind of error shows which reader was chosen. A caption of "/"
// in the table stands for the MIDI path, which reports with the file's path as caption. The others
// go the song path, including ".midi", whose four letters are not taken as MIDI, and a name
// without an extension.
TEST_F(AppTest, ExtensionsChooseTheMidiPathIgnoringCase) {
  Start();
  struct Case {
    const char* Name;
    const char* Caption;  // what a missing file is reported as
  };
  for (const Case c :
       {Case{"a.MID", "/"}, Case{"b.Kar", "/"}, Case{"c.rmi", "/"},
        Case{"d.midi", "Error - Could not open"}, Case{"e", "Error - Could not open"}}) {
    const std::string path = File(c.Name);
    Messages.Messages.clear();
    Client().OpenSong(path);
    // Asserted, not just expected, because the lines below index the first message.
    ASSERT_EQ(Messages.Messages.size(), 1u) << c.Name;
    const auto& message = Messages.Messages[0];
    if (std::string(c.Caption) == "/") {
      EXPECT_EQ(message.Text, "There was a problem reading the file!") << c.Name;
      EXPECT_EQ(message.Caption, path) << c.Name;
    } else {
      EXPECT_EQ(message.Caption, c.Caption) << c.Name;
      EXPECT_EQ(message.Text, path + "\nNo such file") << c.Name;
    }
    EXPECT_EQ(Client().CurrentScore(), App->DefaultScore.get()) << c.Name;
  }
}

// A MIDI file's texts often end in a line break, or hold one after the copyright's CR: the
// header lines show them without it and without control characters, the song keeps them.
TEST_F(AppTest, HeaderLinesShowTextWithoutLineEndsOrControls) {
  Start();
  TSmfTrackWriter conductor;
  conductor.Text(0, 3, "Night Song\r\n").Text(0, 2, "(c) 2001 Someone\r\nAll rights\x07 reserved");
  conductor.Tempo(0, 500000).EndOfTrack();
  TSmfTrackWriter melody;
  // With 96 ticks to the quarter, the note lasts one quarter.
  melody.NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60).EndOfTrack();
  const std::string path = File("night.mid");
  WriteFile(path, WriteSmf(1, 96, {conductor.bytes(), melody.bytes()}));
  Client().OpenSong(path);
  EXPECT_EQ(Client().HeaderLine(101)->text(), "Night Song");
  EXPECT_EQ(Client().HeaderLine(103)->text(), "(c) 2001 Someone");
  EXPECT_EQ(Client().HeaderLine(104)->text(), "All rights reserved");
  EXPECT_STREQ(Client().CurrentScore()->Copyright2, "\nAll rights\x07 reserved");
}

// A MIDI file of more staffs than a score shows says so, as an overflow of its events does.
TEST_F(AppTest, AMidiFileOfMoreStaffsThanShowSaysSo) {
  // One track makes one staff, so 300 tracks pass two limits: the 254 staffs a score shows and the
  // 256 tracks that play. The channel is taken modulo 16 to stay within a MIDI status byte.
  Start();
  std::vector<SmfBytes> tracks;
  for (int i = 0; i < 300; ++i) {
    TSmfTrackWriter t;
    t.NoteOn(0, i % 16, 60, 90).NoteOff(96, i % 16, 60);
    tracks.push_back(t.bytes());
  }
  const std::string path = File("wide.mid");
  WriteFile(path, WriteSmf(1, 96, tracks));
  Client().OpenSong(path);
  EXPECT_EQ(Client().CurrentScore()->StaffCount(), 254);
  EXPECT_TRUE(Messages.Messages.empty());  // not yet: the song is not on screen
  // The tracks past the 256th do not play either: both warnings, the staffs' first.
  ASSERT_TRUE(WaitUntil([&] { return Messages.Saw("Midi Play Warning"); }));
  // The wait above ends on the play warning, so finding it second proves that the display warning
  // came first and that nothing else was said.
  ASSERT_EQ(Messages.Messages.size(), 2u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Midi Display Warning");
  EXPECT_EQ(Messages.Messages[0].Text,
            "Too Many Staffs Detected. Only 254 of the 300 staffs will show.");
}

// Each file fails for a reason of its own, and after each failure the same score object has to be
// on screen. Comparing the pointer rather than the title also catches a score that was rebuilt.
TEST_F(AppTest, FilesThatDoNotOpenLeaveTheSongOnScreen) {
  Start();
  const std::string good = File("good.qlc");
  WriteGroupedSong(good, {"Standard"}, "Good");
  Client().OpenSong(good);
  TMusicScore* shown = Client().CurrentScore();
  const std::string empty = File("empty.qlc");
  std::ofstream(empty).close();
  const std::string newer = File("newer.qlc");
  TSongSpec future;
  // A revision beyond what the player reads. It gets a message of its own without the path, so the
  // loop below treats it apart from the other cases.
  future.Revision = 16;
  future.WriterVersion = 0x0203;
  WriteFile(newer, WriteSong(future));
  const std::string notSong = File("notes.qlc");
  std::ofstream(notSong) << "not a song\n";
  const std::string locked = File("locked.qlc");
  WriteGroupedSong(locked, {"Standard"}, "Locked");
  // With no permission bits an ordinary user cannot read the file, but root can. The access call
  // finds out which holds, and the case is left out when the lock has no effect.
  chmod(locked.c_str(), 0);
  const bool lockHolds = access(locked.c_str(), R_OK) != 0;  // not for root
  // The path on the first line, as ever; why on the second.
  const std::pair<std::string, std::string> cases[] = {
      {empty, "The file is empty"},
      {File("missing.qlc"), "No such file"},
      {Home.Temp().path().string(), "A folder, not a file"},
      {notSong, "Not a song file"},
      {locked, lockHolds ? "Permission denied" : ""},
      {newer, ""},
  };
  for (const auto& [path, reason] : cases) {
    if (path == locked && !lockHolds) continue;
    Messages.Messages.clear();
    Client().OpenSong(path);
    EXPECT_EQ(Client().CurrentScore(), shown) << path;
    ASSERT_EQ(Messages.Messages.size(), 1u) << path;
    if (path == newer) {
      EXPECT_EQ(Messages.Messages[0].Text, "File uses new format");
    } else {
      EXPECT_EQ(Messages.Messages[0].Caption, "Error - Could not open") << path;
      EXPECT_EQ(Messages.Messages[0].Text, path + "\n" + reason);
    }
  }
  // The failed openings also leave the caption and the status of the good song as they were.
  EXPECT_EQ(App->Frame().windowTitle(), "good - QLPlayer");
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");
}

// The same damaged file is opened twice. Answered No, the question is shown and the default score
// stays. Answered Yes, the question is the one message and the repaired song is shown with its
// title intact.
TEST_F(AppTest, AFileDamagedByATextTransferIsRepairedWhenThePersonSaysYes) {
  Start();
  const std::string path = File("damaged.qlc");
  TSongSpec song;
  song.Title = "Mended";
  song.Staffs.push_back(TStaffSpec());
  WriteFile(path, TextTransferred(WriteSong(song)));
  Messages.AnswerYes = false;
  Client().OpenSong(path);
  ASSERT_FALSE(Messages.Messages.empty());
  EXPECT_EQ(Messages.Messages[0].Caption, "Improper File Translation");
  // The question names the file without its folder.
  EXPECT_NE(Messages.Messages[0].Text.find("File: damaged.qlc\n\n"), std::string::npos);
  EXPECT_EQ(Client().CurrentScore(), App->DefaultScore.get());

  Messages.Messages.clear();
  Messages.AnswerYes = true;
  Client().OpenSong(path);
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(std::string(Client().CurrentScore()->Title), "Mended");
}

// Play on the default score opens no port and leaves the status alone. Stop while idle still has
// work to do: it sends the note-offs, and the ports are closed again afterwards.
TEST_F(AppTest, PlayOnTheDefaultScoreDoesNothingAndStopWhileIdleSilences) {
  Start();
  Client().CmPlay();
  EXPECT_FALSE(Client().Playing());
  EXPECT_FALSE(App->MidiManager().PortsAreOpen());
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");

  std::vector<std::string> shown;
  // The lambda writes to a local vector, so it is taken out again straight after CmStop; a later
  // status change would otherwise write to a vector that is gone.
  SysInfo().SetStatusShower([&](const std::string& text, bool) { shown.push_back(text); });
  Client().CmStop();
  SysInfo().SetStatusShower(nullptr);
  // The busy indicator comes and goes; the status ends as it was.
  EXPECT_EQ(shown, (std::vector<std::string>{"Working...", "Ready"}));
  const std::vector<TCapturedMessage> lines = ReadCaptureFile(Capture);
  int noteOffs = 0;
  for (const TCapturedMessage& c : lines)
    if ((c.Status & 0xF0) == 0x80) ++noteOffs;
  // 2048 messages. Only true note-offs, status 80 to 8F, are counted, not note-ons with velocity
  // 0.
  EXPECT_EQ(noteOffs, 16 * 128);  // every key of every channel
  EXPECT_FALSE(App->MidiManager().PortsAreOpen());
}

TEST_F(AppTest, PlaysASongWithRepeatsToTheEndWithNoNoteLeftOn) {
  Start();
  const std::string path = File("repeats.qlc");
  WriteRepeatSong(path);
  Client().OpenSong(path);
  Client().CmPlay();
  ASSERT_TRUE(Client().Playing());
  EXPECT_EQ(App->Frame().StatusText()->text(), "Playing...");
  EXPECT_TRUE(App->IdleTimerActive());
  EXPECT_EQ(App->Frame().TimeField()->text(), "0:00:00");
  // The wait condition below doubles as a sampler. It keeps the highest position and highlight
  // seen during play, because the question is how far they got and not where they stand after the
  // end.
  int lastIndex = 0, lastHighlighted = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        lastIndex = std::max(lastIndex, App->Performer.CurrentPosition(0).first);
        lastHighlighted =
            std::max(lastHighlighted, Client().TopView().View().HighlightOf(0).Playing.first);
        return !Client().Playing();
      },
      10000));
  // At the end the status falls back to "Ready", the time field is cleared and the idle timer
  // stops, as before play.
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");
  EXPECT_EQ(App->Frame().TimeField()->text(), "");
  EXPECT_FALSE(App->IdleTimerActive());
  const std::vector<TCapturedMessage> lines = ReadCaptureFile(Capture);
  EXPECT_EQ(NoteOns(lines), 8 + 8 + 4);  // two bars twice, then the last
  EXPECT_TRUE(NotesLeftOn(lines).empty());
  // The play position and the highlight followed the song into its last bar, past the
  // repeat's bar line (item 11: boundary, tempo, four notes, bar, four notes, repeat).
  EXPECT_GE(lastIndex, 11);
  EXPECT_GE(lastHighlighted, 12);
}

// The song lasts 1.33 s, so its clock reaches 0:00:01 before the end. Waiting for that first is
// needed: the field reads 0:00:00 just after the start as well, and the second wait would pass
// without a restart.
TEST_F(AppTest, AutoRepeatStartsAgainAndOpeningStopsTheSong) {
  Start();
  App->Options.AutoRepeat = true;
  const std::string path = File("short.qlc");
  WriteGroupedSong(path, {"Standard"}, "Short", 180);  // 4 quarters: 1.3 s
  Client().OpenSong(path);
  Client().CmPlay();
  ASSERT_TRUE(Client().Playing());
  // Let the clock pass a second so that a restart shows.
  ASSERT_TRUE(WaitUntil([&] { return App->Frame().TimeField()->text() == "0:00:01"; }, 4000));
  // Then the song ends, starts again, and the time reads 0:00:00 again.
  ASSERT_TRUE(WaitUntil([&] { return App->Frame().TimeField()->text() == "0:00:00"; }, 4000));
  EXPECT_TRUE(Client().Playing());
  // A restart must not push a second "Playing..." onto the status stack, or "Ready" would not come
  // back after one stop.
  EXPECT_EQ(SysInfo().StatusDepth(), 2u);  // "Ready" and one "Playing..."

  const std::string other = File("other.qlc");
  WriteGroupedSong(other, {"Standard"}, "Other");
  // Opened in the middle of play: the old song has to stop, close its ports and release its notes.
  Client().OpenSong(other);
  EXPECT_FALSE(Client().Playing());
  EXPECT_FALSE(App->MidiManager().PortsAreOpen());
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");
  EXPECT_TRUE(NotesLeftOn(ReadCaptureFile(Capture)).empty());
}

TEST_F(AppTest, AnotherProgramPlayingIsSaidAndNothingStarts) {
  Start();
  const std::string path = File("song.qlc");
  WriteGroupedSong(path, {"Standard"});
  Client().OpenSong(path);
  // Another player holds the engine's lock as a performance does.
  const int fd = open((Home.Dir_() + "/qlmid32b.lock").c_str(), O_RDWR | O_CREAT, 0600);
  // The braces zero the rest: the range starts at byte 0, and l_pid is 0 as this kind of lock
  // requires.
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_len = 1;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &range), 0);
  Client().CmPlay();
  // Closing the only descriptor of this open file gives the lock back, so the second CmPlay can
  // succeed.
  close(fd);
  EXPECT_FALSE(Client().Playing());
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Play Not Possible");
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");
  Client().CmPlay();  // the other one has finished
  EXPECT_TRUE(Client().Playing());
}

TEST_F(AppTest, APortThatDoesNotOpenIsSaidInsteadOfPlayingInSilence) {
  // The built-in synth as the mapper, with no SoundFont to load.
  unsetenv("QLMID_MAPPER");
  setenv("QLMID_SOUNDFONT", File("missing.sf2").c_str(), 1);
  Start();
  const std::string path = File("song.qlc");
  WriteGroupedSong(path, {"Standard"});
  Client().OpenSong(path);
  Client().CmPlay();
  // Cleared before the checks, since a failed ASSERT leaves the test at once and the variable
  // would stay set for later tests in the process.
  unsetenv("QLMID_SOUNDFONT");
  EXPECT_FALSE(Client().Playing());
  EXPECT_FALSE(App->MidiManager().PortsAreOpen());
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Play Failed");
  EXPECT_NE(Messages.Messages[0].Text.find("cannot be opened"), std::string::npos);
  EXPECT_EQ(App->Frame().StatusText()->text(), "Ready");
  EXPECT_EQ(App->Frame().TimeField()->text(), "");
}

// The switches are given in different case, and the path holds a space yet stays one argument. The
// window has to close by itself once the song, 0.4 s long, has played.
TEST_F(AppTest, CommandLinePlayAndCloseEndsTheProgram) {
  const std::string path = File("cl song.qlc");
  WriteGroupedSong(path, {"Standard"}, "CL");
  Start({path, "/PLAY", "/close"});
  EXPECT_EQ(Client().CurrentScore()->Title, std::string("CL"));
  ASSERT_TRUE(WaitUntil([&] { return !App->Frame().isVisible(); }, 8000));
  EXPECT_GT(NoteOns(ReadCaptureFile(Capture)), 0);
}

TEST_F(AppTest, AManualOpenCancelsTheCloseAfterPlay) {
  const std::string path = File("song.qlc");
  WriteGroupedSong(path, {"Standard"}, "One");
  Start({path, "/play", "/close"});
  ASSERT_TRUE(App->CloseAfterPlay);
  // Opening through the frame counts as a choice by hand and clears the flag that /close had set.
  App->Frame().OpenChosen(path);
  EXPECT_FALSE(App->CloseAfterPlay);
  Client().CmPlay();
  ASSERT_TRUE(WaitUntil([&] { return !Client().Playing(); }, 8000));
  // Keeps the event loop running a little after the end, so that a close still waiting in the
  // queue would happen before the window is checked.
  QTest::qWait(50);
  EXPECT_TRUE(App->Frame().isVisible());
}

TEST_F(AppTest, ZoomGoesToTheFocusedView) {
  Start();
  const std::string path = File("two.qlc");
  WriteGroupedSong(path, {"Standard", "Strings"});
  Client().OpenSong(path);
  // Both sizes are read before zooming, so that the checks compare with what the painters really
  // had.
  const int top = Client().TopView().View().Painter->Space,
            bottom = Client().BottomView().View().Painter->Space;
  Client().CmZoom(2);
  EXPECT_EQ(Client().TopView().View().Painter->Space, top + 2);
  Client().BottomView().setFocus();
  App->Frame().activateWindow();
  // Focus in the lower view depends on the platform activating the window. Where it does not, this
  // half is passed over; where it does, the zoom has to change the lower view and leave the upper
  // one at top + 2.
  if (Client().BottomView().hasFocus()) {
    Client().CmZoom(-2);
    EXPECT_EQ(Client().BottomView().View().Painter->Space, bottom - 2);
    EXPECT_EQ(Client().TopView().View().Painter->Space, top + 2);
  }
}

}  // namespace
}  // namespace ql::test
