/*
 * Checks where the main window opens and how it shares its room: first placement, the remembered
 * place, the split, the toolbar, the header lines, and the keys and wheel that act on the score.
 * The first tests call the geometry, settings, header and group functions directly with fixed
 * numbers. The WindowTest ones start the program, write a song file, open it through Client() and
 * read the widgets back. What a window leaves for the next start travels through SysInfo(), so
 * settings meant for a start must be written before Start(), and Restart() closes one window and
 * opens the next on the same settings.
 */
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <cstring>

#include "app/dialogs/modal_driver.h"
#include "app/dialogs/staffs_dialog.h"
#include "app/header_line.h"
#include "app/staff_group_choice.h"
#include "app/window_geometry.h"
#include "app/window_state.h"
#include "app_fixture.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "song_writer.h"

#include <QComboBox>
#include <QPushButton>

namespace ql::test {
namespace {

// A song whose staffs are in the given groups, each with a few bars of quarter notes.
void WriteSong(const std::string& path, const std::vector<std::string>& groups,
               const std::string& title = "Song") {
  TSongSpec song;
  song.Title = title;
  song.Author = "Someone";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(i);
    staff.Group = groups[i];
    // Pitches cycle through -2 to 2, and a bar line follows n = 3, 7, ... 31, so each staff has
    // eight bars of four notes.
    for (int n = 0; n < 32; ++n) {
      staff.Items.push_back(MusicNoteRecord(song.Revision, n % 5 - 2));
      if (n % 4 == 3) staff.Items.push_back(BarLineRecord(song.Revision, kBarSingle));
    }
    song.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(song));
}

// Takes width and height, not right() and bottom(), which in QRect are one less than left plus
// width and top plus height.
TWindowRect Rect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

TEST(WindowGeometry, AFirstStartTakesFourFifthsOfTheScreenInItsMiddle) {
  // Four fifths of 1600 by 1000 is 1280 by 800, and half of what is left over goes before it: 320
  // / 2 = 160 and 200 / 2 = 100.
  EXPECT_EQ(FirstWindowRect({0, 0, 1600, 1000}), (TWindowRect{160, 100, 1280, 800}));
  // The screen's own origin is added, and fractions are dropped: 994 * 4 / 5 gives 795, the 199
  // left over gives 99, and 30 + 99 = 129.
  EXPECT_EQ(FirstWindowRect({1920, 30, 1280, 994}), (TWindowRect{2048, 129, 1024, 795}));
}

TEST(WindowGeometry, ARememberedPlaceIsKeptOnAScreenAndIgnoredOffEveryScreen) {
  const std::vector<TWindowRect> screens = {{0, 0, 1600, 1000}, {1600, 0, 1280, 1024}};
  struct Case {
    TWindowRect Saved;
    std::optional<TWindowRect> Placed;
    const char* What;
  };
  // A window that reaches a screen is moved inside it, and shrunk only if larger. At x = 1400, 200
  // of the 900 columns lie on the first screen and 700 on the second, so it moves to 1600. The
  // 4000 by 3000 window covers 1550 by 950 of the first screen and 1280 by 974 of the second, and
  // goes to the first. At x = -880 just 20 columns would show, which counts as off the screens.
  // Near the integer limit, x + 900 no longer fits in 32 bits.
  const Case cases[] = {
      {{100, 80, 900, 600}, TWindowRect{100, 80, 900, 600}, "on the first screen"},
      {{1700, 100, 900, 600}, TWindowRect{1700, 100, 900, 600}, "on the second screen"},
      {{1400, 100, 900, 600}, TWindowRect{1600, 100, 900, 600}, "mostly on the second screen"},
      {{-300, -50, 900, 600}, TWindowRect{0, 0, 900, 600}, "partly above and left"},
      {{50, 50, 4000, 3000}, TWindowRect{0, 0, 1600, 1000}, "larger than its screen"},
      {{5000, 100, 900, 600}, std::nullopt, "right of every screen"},
      {{-880, 100, 900, 600}, std::nullopt, "a sliver left of the screens"},
      {{100, 1024, 900, 600}, std::nullopt, "below every screen"},
      {{100, 100, 0, 600}, std::nullopt, "no width"},
      {{100, 100, 900, -5}, std::nullopt, "a negative height"},
      {{100, 100, 120, 90}, TWindowRect{100, 100, 200, 150}, "too small to be used"},
      {{2147483000, 2147483000, 900, 600}, std::nullopt, "near the integer limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceSavedWindow(c.Saved, screens), c.Placed) << c.What;
  // With no screen to compare against there is no place to keep, so the caller has to fall back on
  // another rectangle.
  EXPECT_EQ(PlaceSavedWindow({100, 80, 900, 600}, {}), std::nullopt) << "no screen at all";
}

TEST(WindowGeometry, TheWindowSettingsReadBackAndBadValuesGiveTheDefaults) {
  TConfigHome home;
  SysInfo().SetIdentity("Quillor Software", "qlplayer.ini");
  TWindowSettings none = TWindowSettings::Read(SysInfo());
  EXPECT_FALSE(none.Geometry);
  EXPECT_FALSE(none.Maximized);
  EXPECT_EQ(none.SplitPercent, 50);
  EXPECT_EQ(none.ToolbarLayout, "");

  TWindowSettings saved;
  // A negative X is stored and read back as it is: the settings do not judge whether a place is on
  // a screen, PlaceSavedWindow does.
  saved.Geometry = TWindowRect{-20, 40, 900, 700};
  saved.Maximized = true;
  saved.SplitPercent = 70;
  saved.ToolbarLayout = "00ff10";
  saved.Write(SysInfo());
  SysInfo().Flush();
  const TWindowSettings read = TWindowSettings::Read(SysInfo());
  EXPECT_EQ(read.Geometry, saved.Geometry);
  EXPECT_TRUE(read.Maximized);
  EXPECT_EQ(read.SplitPercent, 70);
  EXPECT_EQ(read.ToolbarLayout, "00ff10");
  // The other settings keep their keys.
  EXPECT_NE(home.ReadSettings().find("[Window]"), std::string::npos) << home.ReadSettings();

  // Each entry fails in its own way: Y is no number, which drops the whole geometry although the
  // other three parts are good, Split is over its limit and is brought down to 90, and the layout
  // has letters outside a to f.
  home.WriteSettings(
      "[Window]\nX=10\nY=abc\nWidth=900\nHeight=700\nSplit=100\nToolbarLayout=xyz0\n");
  // Set again after the file was rewritten, so that the read below sees the new text and not the
  // values saved above.
  SysInfo().SetIdentity("Quillor Software", "qlplayer.ini");
  const TWindowSettings bad = TWindowSettings::Read(SysInfo());
  EXPECT_FALSE(bad.Geometry);        // one part of it missing
  EXPECT_EQ(bad.SplitPercent, 90);   // both views keep some room
  EXPECT_EQ(bad.ToolbarLayout, "");  // not hexadecimal
}

TEST(HeaderHeights, TheScreensHeightsHoldUntilTheLinesWouldTakeAThirdOfTheWindow) {
  const THeaderHeights screen = HeaderHeightsFor(1000);  // 50, 25, 18
  // Each line takes its height and some room around it, 50 becoming 65, 25 becoming 32 and 18
  // becoming 23. The last is counted twice, and one more pixel makes 144 in all.
  EXPECT_EQ(HeaderRowsHeight(screen), 65 + 32 + 2 * 23 + 1);
  // A third of 700 is 233, more than the 144 the rows need, so nothing shrinks.
  const THeaderHeights normal = HeaderHeightsForWindow(screen, 700);
  EXPECT_EQ(normal.Title, 50);
  EXPECT_EQ(normal.Author, 25);
  EXPECT_EQ(normal.Copyright, 18);
  // A third of 240 is 80, less than 144, so the lines shrink but keep their order of size.
  const THeaderHeights small = HeaderHeightsForWindow(screen, 240);
  EXPECT_LE(HeaderRowsHeight(small), 80 + 4);  // a third, but for rounding
  EXPECT_LT(small.Title, 50);
  EXPECT_GT(small.Title, small.Author);
  // A third of 30 is 10, less than the smallest sizes need together. The smallest sizes win, and
  // the rows then take more than their third.
  const THeaderHeights tiny = HeaderHeightsForWindow(screen, 30);
  EXPECT_EQ(tiny.Title, 12);  // never below a readable size
  EXPECT_EQ(tiny.Author, 9);
  EXPECT_EQ(tiny.Copyright, 8);
}

TEST(HeaderHeights, ALineTooWideShrinksToSevenTenthsAtMost) {
  EXPECT_EQ(FittedPixelSize(40, 300, 400), 40);   // fits
  // The arguments are the size, the width the text needs and the width there is: 40 * 400 / 500 =
  // 32.
  EXPECT_EQ(FittedPixelSize(40, 500, 400), 32);   // in proportion
  // In proportion this would be 3, but seven tenths of 40 is 28.
  EXPECT_EQ(FittedPixelSize(40, 5000, 400), 28);  // no further: the rest is cut
  // No room at all gives the same lower limit, not a size of zero.
  EXPECT_EQ(FittedPixelSize(40, 500, 0), 28);
  EXPECT_EQ(FittedPixelSize(0, 500, 100), 0);
}

TEST(StaffGroups, EveryGroupOnceInTheOrderOfItsFirstStaff) {
  TMusicScore score;
  const auto add = [&](const char* group, const char* name) {
    auto staff = std::make_unique<TMusicStaff>();
    // One byte is held back because strncpy writes no terminator when the text fills the count.
    // Names as short as these are padded with zeros.
    std::strncpy(staff->GroupName, group, sizeof staff->GroupName - 1);
    std::strncpy(staff->StaffName, name, sizeof staff->StaffName - 1);
    score.AddStaff(std::move(staff));
  };
  EXPECT_TRUE(StaffGroupsOf(score).empty());
  EXPECT_EQ(DefaultViewGroups(score), TViewGroups{});
  add("Hidden", "Click");
  add("Choir", "Soprano");
  add("Organ", "Manual");
  add("Choir", "Alto");
  const std::vector<TStaffGroup> groups = StaffGroupsOf(score);
  // An assertion, not an expectation, because the lines below index into the list.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].Name, "Hidden");
  EXPECT_EQ(groups[1].Name, "Choir");
  EXPECT_EQ(groups[1].StaffNames, (std::vector<std::string>{"Soprano", "Alto"}));
  EXPECT_EQ(groups[2].Name, "Organ");
  // The first group takes the upper view even when it is called "Hidden". In the ViewStaffs test
  // below that group comes second, and there the lower view passes over it.
  EXPECT_EQ(DefaultViewGroups(score), (TViewGroups{"Hidden", "Choir"}));
}

// The window on the offscreen platform's screen.
class WindowTest : public AppTest {
 protected:
  QRect Screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // Closes the program as a person does and starts it again on the same settings.
  void Restart() {
    // The order matters: closing the window is what puts its place into the settings, and
    // EndInstance still needs the App that reset() destroys. Pointers and references to the old
    // window's widgets are dead after this, so tests fetch them again.
    App->Frame().close();
    App->EndInstance();
    App.reset();
    SysInfo().ClearStatus();
    Start();
  }
};

TEST_F(WindowTest, AFirstStartTakesFourFifthsOfTheScreenAndTheNextOneWhatWasLeft) {
  Start();
  const QRect first = App->Frame().geometry();
  EXPECT_EQ(Rect(first), FirstWindowRect(Rect(Screen())));
  // One pixel either way allows for the fraction dropped in taking four fifths.
  EXPECT_NEAR(first.width(), Screen().width() * 0.8, 1);
  EXPECT_NEAR(first.height(), Screen().height() * 0.8, 1);

  // Moved, resized and the split dragged: all of it comes back.
  const std::string song = File("two.qlc");
  WriteSong(song, {"Choir", "Organ"});
  Client().OpenSong(song);
  App->Frame().setGeometry(30, 40, 600, 420);
  QSplitter& split = Client().Splitter();
  // Handle 0 of a QSplitter is always hidden, so the one between the two views is handle 1.
  QSplitterHandle* handle = split.handle(1);
  ASSERT_NE(handle, nullptr);
  // Lets the new size and the opened song reach the layout, since the distance to drag is taken
  // from the sizes below.
  QTest::qWait(50);
  const int total = split.sizes()[0] + split.sizes()[1];
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 2));
  // The split starts at half, and a fifth of the total further down brings it to about 70 percent,
  // hence the limits of 60 and 80 below.
  QTest::mouseMove(handle, QPoint(5, 2 + total / 5));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 2 + total / 5));
  const int dragged = Client().TwoViewSplit();
  EXPECT_GT(dragged, 60);
  EXPECT_LT(dragged, 80);
  Restart();
  EXPECT_EQ(App->Frame().geometry(), QRect(30, 40, 600, 420));
  EXPECT_FALSE(App->Frame().isMaximized());
  // No song is open yet, so this is the remembered split. Opening a song with two groups then has
  // to apply it to the views.
  EXPECT_EQ(Client().TwoViewSplit(), dragged);
  Client().OpenSong(song);
  EXPECT_EQ(Client().SplitPercent(), dragged);

  // Maximised, it comes back maximised, and its place for later is kept.
  App->Frame().showMaximized();
  // The window's state may change only after events have been handled, so it is waited for, not
  // read at once.
  ASSERT_TRUE(WaitUntil([&] { return App->Frame().isMaximized(); }));
  Restart();
  EXPECT_TRUE(App->Frame().isMaximized());
  App->Frame().close();
  // The place stored is the one from before it was maximised. Storing the maximised rectangle
  // would leave nothing smaller to go back to.
  EXPECT_EQ(TWindowSettings::Read(SysInfo()).Geometry, Rect(QRect(30, 40, 600, 420)));
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(WindowTest, APlaceOffEveryScreenAndALayoutThatDoesNotReadAreIgnored) {
  // The layout here is made of hexadecimal digits only, so it passes the check that "xyz0" fails
  // and is refused only when the window tries to restore it.
  Home.WriteSettings(
      "[Window]\nX=9000\nY=-7000\nWidth=800\nHeight=600\nMaximized=0\n"
      "ToolbarLayout=000000ff00000000fd0000000000deadbeef\n");
  Start();
  EXPECT_EQ(Rect(App->Frame().geometry()), FirstWindowRect(Rect(Screen())));
  EXPECT_TRUE(Screen().contains(App->Frame().geometry()));
  EXPECT_FALSE(App->Frame().Toolbar()->isFloating());
  EXPECT_FALSE(App->Frame().Toolbar()->isHidden());
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(WindowTest, FullScreenComesAndGoesWithF11AndIsNotRemembered) {
  Start();
  App->Frame().setGeometry(20, 30, 500, 400);
  QAction* fullScreen = App->Frame().Action(TQLPlayerFrame::kCmFullScreen);
  ASSERT_NE(fullScreen, nullptr);
  fullScreen->trigger();
  ASSERT_TRUE(WaitUntil([&] { return App->Frame().isFullScreen(); }));
  EXPECT_TRUE(fullScreen->isChecked());
  Restart();  // closed while on the whole screen
  EXPECT_FALSE(App->Frame().isFullScreen());
  // The place that comes back is the one from before full screen, not the screen's own rectangle.
  EXPECT_EQ(App->Frame().geometry(), QRect(20, 30, 500, 400));
}

TEST_F(WindowTest, AWindowTooNarrowForTheTitleShrinksItThenCutsItsEnd) {
  Start();
  App->Frame().resize(700, 500);
  // As long as a song's title may be (63 characters), far wider than the window.
  const std::string title = "A Very Long Title Of A Song That Goes On And On Past The Edges";
  const std::string song = File("long.qlc");
  WriteSong(song, {"Standard"}, title);
  Client().OpenSong(song);
  QTest::qWait(20);
  // The same line widget serves both songs in this test, so the pointer stays good across the
  // second OpenSong.
  auto* line = dynamic_cast<THeaderLine*>(Client().HeaderLine(101));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text().toStdString(), title);  // the line keeps the whole title
  // Only the font used for drawing shrinks. The line's own font stays as the size to start from,
  // so a shorter title can return to it.
  EXPECT_LT(line->ShownFont().pixelSize(), line->font().pixelSize());
  EXPECT_TRUE(line->ShownText().startsWith("A Very Long Title"));
  // The cut end is marked by the single ellipsis character, and its width counts in the
  // measurement below.
  EXPECT_TRUE(line->ShownText().endsWith(QChar(0x2026)));
  EXPECT_LE(QFontMetrics(line->ShownFont()).horizontalAdvance(line->ShownText()),
            line->contentsRect().width());
  EXPECT_EQ(line->toolTip().toStdString(), title);

  // A short title in a wide window: as it stands, at its own size, no tool tip.
  const std::string shortSong = File("short.qlc");
  WriteSong(shortSong, {"Standard"}, "Short");
  Client().OpenSong(shortSong);
  EXPECT_EQ(line->ShownText(), "Short");
  EXPECT_EQ(line->ShownFont().pixelSize(), line->font().pixelSize());
  EXPECT_TRUE(line->toolTip().isEmpty());
}

TEST_F(WindowTest, ASmallWindowKeepsMostOfItsHeightForTheMusic) {
  Start();
  App->Frame().resize(640, 480);
  QTest::qWait(20);
  const int normalTitle = Client().HeaderLine(101)->height();
  EXPECT_EQ(Client().HeaderHeights().Title, App->Heights.Title);  // 38 on a 768 screen

  App->Frame().resize(400, 260);
  QTest::qWait(20);
  const int client = Client().height();
  EXPECT_LT(Client().HeaderLine(101)->height(), normalTitle);
  EXPECT_LT(Client().HeaderLine(101)->font().pixelSize(), App->Heights.Title);
  // The header may take a third, so the views keep two thirds, less four pixels for rounding as in
  // the HeaderHeights test.
  EXPECT_GE(Client().Splitter().height(), client * 2 / 3 - 4);

  App->Frame().resize(640, 480);
  QTest::qWait(20);
  // The exact height comes back because the heights are worked out from the screen's, not from the
  // ones last shrunk.
  EXPECT_EQ(Client().HeaderLine(101)->height(), normalTitle);
}

TEST_F(WindowTest, ViewStaffsChoosesTheGroupsForTheOpenSongOnly) {
  Start();
  const std::string song = File("three.qlc");
  WriteSong(song, {"Choir", "Hidden", "Organ", "Choir"});
  Client().OpenSong(song);
  EXPECT_EQ(Client().ShownGroups(), (TViewGroups{"Choir", "Organ"}));

  // The hidden group above, nothing below.
  QStringList rows;
  // Set up before the action is triggered, because trigger() does not return until the dialog has
  // closed. By then rows is filled.
  WhenModal<TStaffsDlg>([&](TStaffsDlg* dialog) {
    auto* upper = dialog->findChild<QComboBox*>("upperView");
    auto* lower = dialog->findChild<QComboBox*>("lowerView");
    for (int i = 0; i < upper->count(); ++i) rows << upper->itemText(i);
    EXPECT_EQ(lower->itemText(0), "(none)");
    EXPECT_EQ(upper->currentIndex(), 0);
    EXPECT_EQ(lower->currentIndex(), 3);  // "Organ", after "(none)"
    // The upper list has no "(none)", so index 1 is "Hidden" here, while index 0 in the lower list
    // means no second view.
    upper->setCurrentIndex(1);
    lower->setCurrentIndex(0);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove('&') == "OK") button->click();
  });
  App->Frame().Action(TQLPlayerFrame::kCmStaffs)->trigger();
  EXPECT_EQ(rows, (QStringList{"Choir: Staff 0, Staff 3", "Hidden: Staff 1", "Organ: Staff 2"}));
  EXPECT_EQ(Client().TopView().View().GroupName, "Hidden");
  EXPECT_FALSE(Client().BottomViewUsed());
  EXPECT_TRUE(Client().BottomView().isHidden());

  // Both views on groups the song would not show together.
  WhenModal<TStaffsDlg>([&](TStaffsDlg* dialog) {
    // The same index names different groups: 2 is "Organ" in the upper list, and "Hidden" in the
    // lower, where "(none)" comes first.
    dialog->findChild<QComboBox*>("upperView")->setCurrentIndex(2);
    dialog->findChild<QComboBox*>("lowerView")->setCurrentIndex(2);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove('&') == "OK") button->click();
  });
  App->Frame().Action(TQLPlayerFrame::kCmStaffs)->trigger();
  EXPECT_EQ(Client().TopView().View().GroupName, "Organ");
  EXPECT_TRUE(Client().BottomViewUsed());
  EXPECT_FALSE(Client().BottomView().isHidden());
  EXPECT_EQ(Client().BottomView().View().GroupName, "Hidden");
  // The second view had been gone, and on its return the two share the height equally.
  EXPECT_EQ(Client().SplitPercent(), 50);

  // Cancel changes nothing; the next song shows its own groups.
  WhenModal<TStaffsDlg>([](TStaffsDlg* dialog) { dialog->reject(); });
  App->Frame().Action(TQLPlayerFrame::kCmStaffs)->trigger();
  EXPECT_EQ(Client().TopView().View().GroupName, "Organ");
  // Opening a song drops the groups chosen in the dialog, even when it is the same file.
  Client().OpenSong(song);
  EXPECT_EQ(Client().ShownGroups(), (TViewGroups{"Choir", "Organ"}));
  EXPECT_EQ(Client().BottomView().View().GroupName, "Organ");
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(WindowTest, TheZoomAndQuitKeysWorkWithCtrl) {
  Start();
  App->Frame().activateWindow();
  // Shortcuts act only in an active window, so without this wait the keys below could go nowhere.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&App->Frame()));
  TStaticScoreView& view = Client().TopView().View();
  const int space = view.Painter->Space;
  QTest::keyClick(&Client().TopView(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(view.Painter->Space, space + 2);
  // Plus shares its key with the equals sign on many keyboards, so Ctrl with that key zooms in
  // without Shift.
  QTest::keyClick(&Client().TopView(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(view.Painter->Space, space + 4);
  QTest::keyClick(&Client().TopView(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(view.Painter->Space, space + 2);
  // Minus zooms out without Ctrl as well, which brings the space back to where it began.
  QTest::keyClick(&Client().TopView(), Qt::Key_Minus);
  EXPECT_EQ(view.Painter->Space, space);
  QTest::keyClick(&Client().TopView(), Qt::Key_F11);
  EXPECT_TRUE(WaitUntil([&] { return App->Frame().isFullScreen(); }));
  QTest::keyClick(&Client().TopView(), Qt::Key_F11);
  EXPECT_TRUE(WaitUntil([&] { return !App->Frame().isFullScreen(); }));
  // Comes last, since the window is gone afterwards.
  QTest::keyClick(&Client().TopView(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(WaitUntil([&] { return !App->Frame().isVisible(); }));
}

// Sends one turn of a mouse wheel straight to the viewport. Angles are in eighths of a degree, 120
// to a notch, and the pixel distance is left null so that only the angle counts. sendEvent returns
// after the event is handled, so callers can check positions at once.
void Turn(QWidget* viewport, QPoint angle, Qt::KeyboardModifiers modifiers) {
  QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), angle,
                    Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
}

TEST_F(WindowTest, TheWheelScrollsAlongTheLineAndWithShiftAcrossAndWithCtrlZooms) {
  Start();
  App->Frame().resize(500, 400);
  const std::string song = File("tall.qlc");
  // Twenty staffs in one group are taller than the window, which gives the view something to
  // scroll across.
  WriteSong(song, std::vector<std::string>(20, "Standard"));
  Client().OpenSong(song);
  TScoreViewWidget& widget = Client().TopView();
  TStaticScoreView& view = widget.View();
  QWidget* viewport = widget.viewport();
  EXPECT_EQ(view.ShownStaffCount(), 20);  // all of them, to be scrolled to
  ASSERT_GT(view.VerticalMaximum(), 0);

  Turn(viewport, {0, -120}, Qt::NoModifier);  // towards the person: on along the line
  const int bar = view.HorizontalPosition();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(view.YOffset, 0);
  // Part notches are added up: this -60 waits, and the next one completes the -120 that moves the
  // view.
  Turn(viewport, {0, -60}, Qt::NoModifier);  // half a notch does nothing yet
  EXPECT_EQ(view.HorizontalPosition(), bar);
  Turn(viewport, {0, -60}, Qt::NoModifier);
  EXPECT_GT(view.HorizontalPosition(), bar);
  // One whole notch and two halves went forward, so two notches back end at the start.
  Turn(viewport, {0, 240}, Qt::NoModifier);  // two notches back
  EXPECT_EQ(view.HorizontalPosition(), 0);
  Turn(viewport, {-120, 0}, Qt::NoModifier);  // a sideways wheel moves along as well
  EXPECT_EQ(view.HorizontalPosition(), bar);

  Turn(viewport, {0, -120}, Qt::ShiftModifier);  // down across the staffs
  // One notch across is three staff spaces, and the offset turns negative as the staffs move up.
  EXPECT_EQ(view.YOffset, -3 * view.Painter->Space);
  EXPECT_EQ(view.HorizontalPosition(), bar);
  Turn(viewport, {0, 120}, Qt::ShiftModifier);
  EXPECT_EQ(view.YOffset, 0);

  const int space = view.Painter->Space;
  Turn(viewport, {0, 120}, Qt::ControlModifier);
  EXPECT_EQ(view.Painter->Space, space + 2);
  Turn(viewport, {0, -120}, Qt::ControlModifier);
  EXPECT_EQ(view.Painter->Space, space);
}

TEST_F(WindowTest, AFloatingToolbarComesBackFloatingWhereItWas) {
  Start();
  QToolBar* tools = App->Frame().Toolbar();
  EXPECT_FALSE(tools->isFloating());
  // Floated as the toolbar's own drag does it: a window of its own.
  tools->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  tools->move(Screen().x() + 120, Screen().y() + 90);
  tools->show();
  ASSERT_TRUE(tools->isFloating());
  Restart();
  // The old toolbar went with the old window, so the pointer is fetched again.
  tools = App->Frame().Toolbar();
  EXPECT_TRUE(tools->isFloating());
  EXPECT_EQ(tools->pos(), QPoint(Screen().x() + 120, Screen().y() + 90));
  EXPECT_FALSE(tools->isHidden());

  // Docked again, it comes back docked.
  App->Frame().addToolBar(Qt::TopToolBarArea, tools);
  tools->show();
  ASSERT_FALSE(tools->isFloating());
  Restart();
  EXPECT_FALSE(App->Frame().Toolbar()->isFloating());
  EXPECT_EQ(App->Frame().toolBarArea(App->Frame().Toolbar()), Qt::TopToolBarArea);
}

}  // namespace
}  // namespace ql::test
