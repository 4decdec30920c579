// The practice tools of the window, offscreen, through the engine's capture device: the
// tool bar's tempo and loop, the mixer's mute, Space's pause and resume, the position shown.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <climits>
#include <cstdlib>

#include "app/mixer_dock.h"
#include "app/practice_bar.h"
#include "app/practice_memory.h"
#include "app_fixture.h"
#include "capture_lines.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "song_writer.h"

namespace ql::test {
namespace {

// Four bars of four quarters on two staffs, Melody on channel 0 and Bass on channel 1, at
// 240 quarters a minute: a second a bar.
void WriteFourBars(const std::string& path) {
  // The notes step down a position with each bar: 0 to -3 for Melody, 6 to 3 for Bass. Bar lines
  // stand between bars and not after the last, so three of them make four bars. Each staff has 16
  // notes, and the tests below count on that.
  TSongSpec song;
  song.Title = "Four Bars";
  for (int s = 0; s < 2; ++s) {
    TStaffSpec staff;
    staff.Name = s == 0 ? "Melody" : "Bass";
    staff.Channel = s;
    TTempoFields tempo;
    tempo.Tempo = 240;
    staff.Items.push_back(TempoRecord(song.Revision, tempo));
    for (int bar = 0; bar < 4; ++bar) {
      if (bar > 0) staff.Items.push_back(BarLineRecord(song.Revision, kBarSingle));
      for (int n = 0; n < 4; ++n)
        staff.Items.push_back(MusicNoteRecord(song.Revision, s * 6 - bar));
    }
    song.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(song));
}

// Counts one channel, the low four bits of the status, so Melody (0) and Bass (1) can be told
// apart. Note-ons with velocity 0 are note-offs and do not count.
int NoteOnsOf(const std::vector<TCapturedMessage>& lines, int channel) {
  int count = 0;
  for (const TCapturedMessage& c : lines)
    count +=
        (c.Status & 0xF0) == 0x90 && c.Data2 > 0 && static_cast<int>(c.Status & 0x0F) == channel;
  return count;
}

// Adds the four-bar song and short ways to the practice tools. Open has to come before Bar, Mixer
// or Key, as these reach into the frame that Start creates. Key sends its key to the upper view,
// as if that view had the focus.
class PracticeWindowTest : public AppTest {
 protected:
  void Open() {
    Start();
    const std::string path = File("four.qlc");
    WriteFourBars(path);
    Client().OpenSong(path);
  }
  TPracticeBar& Bar() { return *App->Frame().PracticeTools(); }
  TMixerDock& Mixer() { return *App->Frame().Mixer(); }
  void Key(Qt::Key key) { QTest::keyClick(&App->Frame().Client().TopView(), key); }
};

TEST_F(PracticeWindowTest, TheToolsShowTheSongsStaffsAndBars) {
  Open();
  EXPECT_EQ(Mixer().RowCount(), 2);
  EXPECT_EQ(Bar().LoopFromBox()->minimum(), 1);
  EXPECT_EQ(Bar().LoopToBox()->maximum(), 4);
  EXPECT_EQ(Bar().TempoBox()->value(), 100);
  // Sixteen quarters at 240 a minute last 4 s, hence 0:04.
  EXPECT_EQ(App->Frame().PositionField()->text(), "bar 1 of 4  0:00 / 0:04");
  for (const int command : {TQLPlayerFrame::kCmPause, TQLPlayerFrame::kCmBackToStart,
                            TQLPlayerFrame::kCmLoop, TQLPlayerFrame::kCmMixer})
    EXPECT_FALSE(App->Frame().Action(command)->statusTip().isEmpty()) << command;
}

TEST_F(PracticeWindowTest, SpacePausesAndResumesWithNoNoteOnAndNoneLost) {
  Open();
  Key(Qt::Key_Space);
  ASSERT_TRUE(Client().Playing());
  // Waits until the third melody note, so that the pause falls inside the song with notes already
  // sounded.
  ASSERT_TRUE(WaitUntil([&] { return NoteOnsOf(ReadCaptureFile(Capture), 0) >= 3; }));
  Key(Qt::Key_Space);
  EXPECT_FALSE(Client().Playing());
  EXPECT_TRUE(Client().Paused());
  // The capture is read while paused: a held note has to be released at the pause itself and not
  // at the end of the song.
  EXPECT_TRUE(NotesLeftOn(ReadCaptureFile(Capture)).empty());
  Key(Qt::Key_Space);
  EXPECT_TRUE(Client().Playing());
  ASSERT_TRUE(WaitUntil([&] { return !Client().Playing(); }, 10000));
  const auto lines = ReadCaptureFile(Capture);
  EXPECT_TRUE(NotesLeftOn(lines).empty());
  // The melody has 16 notes, so fewer would mean that the pause swallowed one.
  EXPECT_GE(NoteOnsOf(lines, 0), 16);
  EXPECT_LE(NoteOnsOf(lines, 0), 17);  // the note at the pause may sound again
}

TEST_F(PracticeWindowTest, CtrlRightStepsABarWhilePlayingAndHomeGoesBack) {
  Open();
  Client().CmPlay();
  ASSERT_TRUE(WaitUntil([&] { return NoteOnsOf(ReadCaptureFile(Capture), 0) >= 1; }));
  // The step to bar 2 below makes sense only from bar 1, which lasts one second.
  ASSERT_TRUE(Client().PositionText().starts_with("bar 1 of 4"));
  QTest::keyClick(&Client().TopView(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_TRUE(Client().PositionText().starts_with("bar 2 of 4")) << Client().PositionText();
  Key(Qt::Key_Home);
  EXPECT_TRUE(Client().PositionText().starts_with("bar 1 of 4")) << Client().PositionText();
  // The position slider dragged to bar 4 and let go.
  QSlider* seek = App->Frame().PositionSlider();
  // A bar is 768 ticks, 192 to the quarter, so the slider runs to 3072 and bar 4 begins at 2304.
  EXPECT_EQ(seek->maximum(), 4 * 768);
  seek->setValue(3 * 768);
  // Setting the value from code does not send sliderReleased, so the test sends it to stand for
  // letting go of the slider.
  QMetaObject::invokeMethod(seek, "sliderReleased");
  EXPECT_TRUE(Client().Playing());
  EXPECT_TRUE(Client().PositionText().starts_with("bar 4 of 4")) << Client().PositionText();
  Client().CmStop();
  EXPECT_TRUE(NotesLeftOn(ReadCaptureFile(Capture)).empty());
}

TEST_F(PracticeWindowTest, ThePageViewTakesCtrlRightAndHomeAsTheLineDoes) {
  Open();
  // The keys below go to the page view itself, so this shows that it handles them without help
  // from the upper view.
  App->Frame().CmPageView(true);
  Client().CmPlay();
  ASSERT_TRUE(WaitUntil([&] { return NoteOnsOf(ReadCaptureFile(Capture), 0) >= 1; }));
  QTest::keyClick(&Client().PageView(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_TRUE(Client().PositionText().starts_with("bar 2 of 4")) << Client().PositionText();
  QTest::keyClick(&Client().PageView(), Qt::Key_Home);
  EXPECT_TRUE(Client().PositionText().starts_with("bar 1 of 4")) << Client().PositionText();
  Client().CmStop();
}

TEST_F(PracticeWindowTest, TheMixerShowsEveryVolumeBesideLongStaffNames) {
  TSongSpec song;
  for (const char* name : {"Trumpets in D and Cornets", "Timpani in A-E", "Violins 2-2"}) {
    TStaffSpec staff;
    staff.Name = name;
    staff.Items.push_back(MusicNoteRecord(song.Revision, 0));
    song.Staffs.push_back(staff);
  }
  const std::string path = File("long-names.qlc");
  WriteFile(path, WriteSong(song));
  // The mixer placed for short names first, as the window keeps its width.
  Open();
  App->Frame().resize(900, 600);
  App->Frame().Action(TQLPlayerFrame::kCmMixer)->trigger();
  // Lets the layout settle with the short names. The second wait below does the same for the long
  // ones, before any widths are measured.
  QTest::qWait(50);
  Client().OpenSong(path);
  ASSERT_EQ(Mixer().RowCount(), 3);
  QTest::qWait(50);
  auto* scroll = qobject_cast<QScrollArea*>(Mixer().widget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  for (int staff = 0; staff < 3; ++staff) {
    const QSlider* volume = Mixer().VolumeSlider(staff);
    // The slider's right edge in the viewport's coordinates. It may touch the viewport's width but
    // not pass it, otherwise part of the slider would be cut off.
    const QPoint right = volume->mapTo(scroll->viewport(), QPoint(volume->width(), 0));
    EXPECT_LE(right.x(), scroll->viewport()->width()) << staff;
  }
}

TEST_F(PracticeWindowTest, TempoLoopAndMuteChangeWhatPlays) {
  Open();
  // Bars 2 and 3 again and again, the bass muted, at double speed.
  Bar().LoopFromBox()->setValue(2);
  Bar().LoopToBox()->setValue(3);
  App->Frame().Action(TQLPlayerFrame::kCmLoop)->setChecked(true);
  EXPECT_EQ(Client().PracticeSettings().FromBar, 2);
  // Passes is 0 for a loop without an end: the song is still playing after 40 melody notes,
  // although one pass of two bars has 8.
  EXPECT_EQ(Client().PracticeSettings().Passes, 0);
  Client().CmPlay();
  ASSERT_TRUE(Client().Playing());
  Mixer().MuteBox(1)->setChecked(true);
  Bar().TempoBox()->setValue(200);
  EXPECT_EQ(Client().PracticeSettings().TempoPercent, 200);
  ASSERT_TRUE(Client().PracticeSettings().MixOf(1).Mute);
  // Marks the place in the capture where the mute is already set. Bass notes before it are
  // allowed; from it on there must be none.
  const std::size_t changedAt = ReadCaptureFile(Capture).size();
  // Eight bars of the loop at double speed: four seconds.
  ASSERT_TRUE(WaitUntil([&] { return NoteOnsOf(ReadCaptureFile(Capture), 0) >= 40; }, 8000));
  EXPECT_TRUE(Client().Playing());
  const std::string position = App->Frame().PositionField()->text().toStdString();
  // Either bar will do, as the moment of reading is not fixed. Bars 1 and 4 lie outside the loop.
  EXPECT_TRUE(position.starts_with("bar 2 of 4") || position.starts_with("bar 3 of 4")) << position;
  Client().CmStop();
  const auto lines = ReadCaptureFile(Capture);
  EXPECT_TRUE(NotesLeftOn(lines).empty());
  const std::vector<TCapturedMessage> after(lines.begin() + static_cast<std::ptrdiff_t>(changedAt),
                                            lines.end());
  EXPECT_EQ(NoteOnsOf(after, 1), 0);
}

// The first x of the top view where the music is at or past a position of the staff.
int XAt(TQLPlayerClient& client, int staffTicks) {
  // Tries each pixel column from the left and returns the first whose item is at or past the
  // wanted ticks. Columns without an item are skipped. If the place is not within the visible
  // width the result is -1, so callers check it before clicking.
  const TScoreViewState& view = client.TopView().View();
  for (int x = 0; x < client.TopView().viewport()->width(); ++x)
    if (const auto at = view.ItemTicksAtX(x); at && at->Ticks >= staffTicks) return x;
  return -1;
}

TEST_F(PracticeWindowTest, AClickPutsThePlayCursorOnItsBarAndShiftClickLoops) {
  Open();
  // Wide enough for bar 4 to be on screen, as XAt searches just the visible part. The events are
  // processed so that the new size takes effect before the search.
  App->Frame().resize(1600, 700);
  QCoreApplication::processEvents();
  const int bar3 = XAt(Client(), 2 * 768);
  const int bar4 = XAt(Client(), 3 * 768);
  ASSERT_GT(bar3, 0);
  ASSERT_GT(bar4, bar3);
  // Two pixels to the right of the bar's first column, to land inside the bar and not on its edge.
  // The cursor then goes to the start of bar 3, 2 * 768 = 1536 ticks, which is 2 s into the song.
  QTest::mouseClick(Client().TopView().viewport(), Qt::LeftButton, {}, QPoint(bar3 + 2, 40));
  EXPECT_EQ(Client().PlayCursor(), 2 * 768);
  EXPECT_EQ(App->Frame().PositionField()->text(), "bar 3 of 4  0:02 / 0:04");
  QTest::mouseClick(Client().TopView().viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    QPoint(bar4 + 2, 40));
  EXPECT_EQ(Client().PracticeSettings().FromBar, 3);
  // The loop runs from the bar of the play cursor, 3, to the bar clicked with Shift, 4.
  EXPECT_EQ(Client().PracticeSettings().ToBar, 4);
  EXPECT_TRUE(App->Frame().Action(TQLPlayerFrame::kCmLoop)->isChecked());
  EXPECT_EQ(Bar().LoopFromBox()->value(), 3);
  // A loop that ends with the last bar has an open end, INT_MAX. One that ends earlier stops at
  // the start of the next bar: bars 2 to 3 give 768 to 2304 below.
  EXPECT_EQ(Client().TopView().Band(), (std::pair{2 * 768, INT_MAX}));
  // Saves a picture of the view when the variable names a file; otherwise nothing is written.
  if (const char* shot = std::getenv("QL_PRACTICE_SHOT")) Client().TopView().grab().save(shot);
  Client().CmPlay();
  ASSERT_TRUE(WaitUntil([&] { return NoteOnsOf(ReadCaptureFile(Capture), 0) >= 1; }));
  // Play starts from the cursor and not from bar 1.
  EXPECT_TRUE(Client().PositionText().starts_with("bar 3 of 4")) << Client().PositionText();
  Client().CmStop();
  // Dragged from bar 2 to bar 3: those bars are the loop.
  const int bar2 = XAt(Client(), 768);
  QWidget* viewport = Client().TopView().viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(bar2 + 2, 40));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(bar3 + 2, 40));
  EXPECT_EQ(Client().PracticeSettings().FromBar, 2);
  EXPECT_EQ(Client().PracticeSettings().ToBar, 3);
  EXPECT_EQ(Client().TopView().Band(), (std::pair{768, 3 * 768}));
}

TEST_F(PracticeWindowTest, ASongsSetupComesBackWhenItIsOpenedAgain) {
  Open();
  Bar().TempoBox()->setValue(80);
  Bar().TransposeBox()->setValue(3);
  Mixer().MuteBox(1)->setChecked(true);
  // Leaves the song, and the tempo falls back to 100. So the 80 seen after reopening was
  // remembered and not just left over in the controls.
  Client().OpenSong(std::nullopt);
  EXPECT_EQ(Client().PracticeSettings().TempoPercent, 100);
  Client().OpenSong(File("four.qlc"));
  EXPECT_EQ(Bar().TempoBox()->value(), 80);
  // The box and the slider show the same tempo and have to be restored together.
  EXPECT_EQ(Bar().TempoSlider()->value(), 80);
  EXPECT_EQ(Bar().TransposeBox()->value(), 3);
  EXPECT_TRUE(Mixer().MuteBox(1)->isChecked());
  EXPECT_FALSE(Mixer().MuteBox(0)->isChecked());
  // Back to plain: the song is forgotten.
  Bar().TempoBox()->setValue(100);
  Bar().TransposeBox()->setValue(0);
  Mixer().MuteBox(1)->setChecked(false);
  EXPECT_EQ(SysInfo().ReadString("PracticeSetups", "File1", "", 100), "");
}

TEST_F(PracticeWindowTest, FiftySetupsAreRememberedTheLatestFirst) {
  // Works on the settings alone, with no call to Start.
  TPracticeMemory memory(SysInfo());
  // Stores one more than the limit, songs 0 to 50, so the oldest has to give way. Song i gets the
  // tempo 50 + i: 51 for song 1 and 100 for song 50.
  for (int i = 0; i <= kRememberedSetups; ++i)
    memory.Remember("/songs/" + std::to_string(i) + ".qlc", "tempo=" + std::to_string(50 + i));
  EXPECT_EQ(memory.SetupOf("/songs/0.qlc"), std::nullopt);
  EXPECT_EQ(memory.SetupOf("/songs/1.qlc"), "tempo=51");
  EXPECT_EQ(memory.SetupOf("/songs/50.qlc"), "tempo=100");
  // Storing a known song again moves it to the front, File1, instead of adding a second entry.
  memory.Remember("/songs/1.qlc", "tempo=60");
  EXPECT_EQ(SysInfo().ReadString("PracticeSetups", "File1", "", 100), "/songs/1.qlc");
  // Passing no setup forgets the song. Its neighbour, song 2, keeps its 52, so the removal did not
  // mix up the remaining entries.
  memory.Remember("/songs/1.qlc", std::nullopt);
  EXPECT_EQ(memory.SetupOf("/songs/1.qlc"), std::nullopt);
  EXPECT_EQ(memory.SetupOf("/songs/2.qlc"), "tempo=52");
}

}  // namespace
}  // namespace ql::test
