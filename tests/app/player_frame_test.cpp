/*
 * Tests the main window from outside, through its actions, events, dialogs and saved settings. A
 * restart is played through in a fixed order: close the frame, end the instance, flush the
 * settings, destroy App, clear the status, then call Start again. SysInfo outlives App, which is
 * why its status has to be cleared by hand. Modal dialogs hold up the call that opens them, so
 * whatever answers them, a WhenModal callback or a timer, is set up before the command is
 * triggered.
 */
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "app/dialogs/modal_driver.h"
#include "app/dialogs/options_dialog.h"
#include "app/dialogs/toolbar_dialog.h"
#include "app/practice_bar.h"
#include "app_fixture.h"
#include "smf_writer.h"
#include "song_writer.h"

namespace ql::test {
namespace {

// The staff has no items of its own here. That is enough for tests that look at titles, captions
// and which song is open.
void WriteTitledSong(const std::string& path, const std::string& title) {
  TSongSpec song;
  song.Title = title;
  song.Staffs.push_back(TStaffSpec());
  WriteFile(path, WriteSong(song));
}

// Each row holds a command number, its shortcuts, the status bar hint and the tool tip. The
// shortcuts are compared as ordered lists, so a changed order fails as well as a missing key.
TEST_F(AppTest, MenusAcceleratorsAndHintsAreThoseOfTheProgram) {
  Start();
  const TQLPlayerFrame& frame = App->Frame();
  struct Case {
    int Command;
    std::vector<QKeySequence> Keys;
    const char* Status;
    const char* ToolTip;
  };
  const Case cases[] = {
      {102, {QKeySequence("Ctrl+O")}, "Open another song", "Open another song (Ctrl+O)"},
      {103,
       {QKeySequence("Ctrl+I")},
       "Show information about the song",
       "Information from the author (Ctrl+I)"},
      {105, {}, "View a list of recently open songs", "File History"},
      {104, {QKeySequence("Ctrl+Q")}, "Quit the program", "Quit the program"},
      {121,
       {QKeySequence("+"), QKeySequence("Alt++"), QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")},
       "Zoom in on the score",
       "Zoom In (+)"},
      {122,
       {QKeySequence("-"), QKeySequence("Alt+-"), QKeySequence("Ctrl+-")},
       "Zoom out of the score",
       "Zoom Out (-)"},
      {123, {QKeySequence("F11")}, "Show the window on the whole screen", "Full Screen (F11)"},
      {124,
       {},
       "Choose the staff groups the two views show",
       "Choose the staff groups the two views show"},
      {131, {QKeySequence("F5")}, "Play the song", "Start Play (F5)"},
      {132,
       {QKeySequence("F6"), QKeySequence("Esc")},
       "Stop playing the song or send all notes off when not playing",
       "Stop Play (Esc)"},
      {141, {QKeySequence("F1")}, "Open help contents", "Open help contents"},
      {32040, {}, "Show and hide the status bar", "Show and hide the status bar"},
  };
  for (const Case& c : cases) {
    QAction* action = frame.Action(c.Command);
    ASSERT_NE(action, nullptr) << c.Command;
    EXPECT_EQ(action->shortcuts(), QList<QKeySequence>(c.Keys.begin(), c.Keys.end())) << c.Command;
    EXPECT_EQ(action->statusTip(), c.Status) << c.Command;
    EXPECT_EQ(action->toolTip(), c.ToolTip) << c.Command;
  }
  // The toolbar's eight places.
  const QList<QAction*> places = frame.Toolbar()->actions();
  ASSERT_EQ(places.size(), 8);
  // A 0 marks a separator, so the toolbar holds six commands and two separators. Comparing the
  // action pointers shows that toolbar and menus share the same actions.
  const int order[] = {102, 103, 0, 121, 122, 0, 131, 132};
  for (int i = 0; i < 8; ++i) {
    if (order[i] == 0)
      EXPECT_TRUE(places[i]->isSeparator()) << i;
    else
      EXPECT_EQ(places[i], frame.Action(order[i])) << i;
  }
  EXPECT_EQ(frame.Toolbar()->windowTitle(), "Tools");
  // A hint reaches the status bar, over the status text, and goes again.
  frame.Action(131)->showStatusText(&App->Frame());
  EXPECT_EQ(App->Frame().statusBar()->currentMessage(), "Play the song");
}

TEST_F(AppTest, TheStatusBarAndTheToolbarKeepTheirStateOverARestart) {
  Start();
  App->Frame().CmStatusBar();
  EXPECT_TRUE(App->Frame().statusBar()->isHidden());
  // Toolbar commands are numbered from kCmFirstToolbar in the order of the list, and the command
  // toggles: the same call hides the bar here and shows it again after the restart.
  App->Frame().ToolbarCommand(TQLPlayerFrame::kCmFirstToolbar);
  EXPECT_TRUE(App->Frame().Toolbar()->isHidden());
  App->Frame().close();
  App->EndInstance();
  // ReadSettings is looked at next, so pending settings have to be written out first.
  SysInfo().Flush();
  EXPECT_NE(Home.ReadSettings().find("ShowStatusBar=0"), std::string::npos);
  App.reset();

  // The status entries of the first run are dropped here, so that the second Start begins with
  // none of them.
  SysInfo().ClearStatus();
  Start();
  EXPECT_TRUE(App->Frame().statusBar()->isHidden());
  EXPECT_FALSE(App->Frame().Action(32040)->isChecked());
  EXPECT_TRUE(App->Frame().Toolbar()->isHidden());
  App->Frame().CmStatusBar();
  App->Frame().ToolbarCommand(TQLPlayerFrame::kCmFirstToolbar);
  EXPECT_FALSE(App->Frame().statusBar()->isHidden());
  EXPECT_FALSE(App->Frame().Toolbar()->isHidden());
  App->Frame().close();
  SysInfo().Flush();
  EXPECT_NE(Home.ReadSettings().find("ShowStatusBar=1"), std::string::npos);
  // Bytes 0-1, the flags, without the hidden bit.
  EXPECT_NE(Home.ReadSettings().find("Tools=0028"), std::string::npos) << Home.ReadSettings();
}

TEST_F(AppTest, ThePracticeToolbarAndTheMixerKeepTheirPlaceOverARestart) {
  Start();
  // Looks the dock up by name at each use. A pointer kept from the first run would dangle once App
  // has been reset.
  const auto mixer = [&] { return App->Frame().findChild<QDockWidget*>(QStringLiteral("Mixer")); };
  // View > Toolbars... lists both toolbars, and hides the one taken out of the choice.
  std::vector<std::string> listed;
  // Registered before the trigger, because the trigger does not return until the dialog is closed.
  // Row 1 is the practice toolbar; deselecting it and accepting hides that bar and leaves the
  // first one shown.
  WhenModal<TToolbarDlg>([&](TToolbarDlg* dialog) {
    for (const TToolbarListEntry& entry : dialog->Entries()) listed.push_back(entry.Name);
    if (QListWidgetItem* practice = dialog->findChild<QListWidget*>()->item(1))
      practice->setSelected(false);
    dialog->accept();
  });
  App->Frame().Action(TQLPlayerFrame::kCmToolbars)->trigger();
  EXPECT_EQ(listed, (std::vector<std::string>{"Tools", "Practice"}));
  EXPECT_TRUE(App->Frame().PracticeTools()->isHidden());
  EXPECT_FALSE(App->Frame().Toolbar()->isHidden());
  App->Frame().Action(TQLPlayerFrame::kCmMixer)->trigger();
  ASSERT_NE(mixer(), nullptr);
  EXPECT_FALSE(mixer()->isHidden());
  App->Frame().close();
  App->EndInstance();
  SysInfo().Flush();
  App.reset();

  SysInfo().ClearStatus();
  Start();
  EXPECT_TRUE(App->Frame().PracticeTools()->isHidden());
  EXPECT_FALSE(mixer()->isHidden());
  // The mixer comes back not just visible but docked at the same side.
  EXPECT_EQ(App->Frame().dockWidgetArea(mixer()), Qt::RightDockWidgetArea);
  // One past the first toolbar is the practice bar, the second row of the list above.
  App->Frame().ToolbarCommand(TQLPlayerFrame::kCmFirstToolbar + 1);
  EXPECT_FALSE(App->Frame().PracticeTools()->isHidden());
}

// Whatever a menu offers, the help page tells of: a command added without a word there is
// one a person has to guess.
TEST_F(AppTest, TheHelpPageNamesEveryMenuCommand) {
  Start();
  QFile file(QString::fromStdString(App->HelpFilePath));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << App->HelpFilePath;
  QTextDocument page;
  // Turned into plain text before searching, so that tags inside a command's name do not break the
  // match.
  page.setHtml(QString::fromUtf8(file.readAll()));
  const QString help = page.toPlainText();
  std::vector<QMenu*> menus;
  for (QAction* title : App->Frame().menuBar()->actions())
    if (title->menu()) menus.push_back(title->menu());
  // The list grows while it is walked, as submenus are added at its end. An index stays good when
  // push_back moves the storage; an iterator would not.
  for (std::size_t i = 0; i < menus.size(); ++i) {
    for (QAction* action : menus[i]->actions()) {
      if (action->menu()) menus.push_back(action->menu());
      if (action->isSeparator()) continue;
      // Reduces the menu text to the bare name: the mnemonic sign, the part after the tab and
      // trailing dots go, so "&Open...\tCtrl+O" becomes "Open".
      QString name = action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
      while (name.endsWith(QLatin1Char('.'))) name.chop(1);
      EXPECT_TRUE(help.contains(name)) << name.toStdString();
    }
  }
  // Guards against a walk that found hardly any menus and so checked next to nothing.
  EXPECT_GT(menus.size(), 5U);
}

TEST_F(AppTest, DroppingThreeFilesOpensTheFirst) {
  const std::string first = File("first.qlc"), second = File("second.qlc");
  WriteTitledSong(first, "First");
  WriteTitledSong(second, "Second");
  Start({second, "/play", "/close"});
  QMimeData data;
  // The web address comes first and is passed over, so "first" means the first local file. The
  // last file does not exist, which does not matter because it is not opened.
  data.setUrls({QUrl("https://example.org/song.qlc"),
                QUrl::fromLocalFile(QString::fromStdString(first)),
                QUrl::fromLocalFile(QString::fromStdString(second)),
                QUrl::fromLocalFile(QString::fromStdString(File("third.qlc")))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&App->Frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&App->Frame(), &drop);
  EXPECT_EQ(std::string(Client().CurrentScore()->Title), "First");
  EXPECT_FALSE(App->CloseAfterPlay);  // a manual open cancels the close after play

  QMimeData text;
  text.setText("not a file");
  QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // Starts the event off as refused, so it can end up accepted only if the window accepts it.
  refused.setAccepted(false);
  QApplication::sendEvent(&App->Frame(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(AppTest, HelpShowsThePageOrSaysItIsMissing) {
  Start();
  App->HelpFilePath = "";  // not installed
  App->Frame().CmHelp();
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Help");

  App->HelpFilePath = File("help.html");
  // The stream is a temporary, closed at the end of this statement, so the page is complete on
  // disk before CmHelp reads it.
  std::ofstream(App->HelpFilePath) << "<html><body><h1>Quillor Player</h1></body></html>";
  App->Frame().CmHelp();
  auto* browser = App->Frame().findChild<QTextBrowser*>("help");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_TRUE(browser->toPlainText().contains("Quillor Player"));
  // Closing the main window closes the help with it, so the program can end.
  QPointer<QTextBrowser> help = browser;
  // The QPointer turns null if the browser is deleted, so the check below holds whether closing
  // destroys the help window or just hides it.
  App->Frame().close();
  EXPECT_TRUE(help.isNull() || !help->isVisible());
}

// The-album.mid converts for long enough to be cancelled half way.
std::filesystem::path TheAlbum() {
  // Goes from this source file up to the project's root, then looks for the corpus one and two
  // levels above that. An empty path means it was found in neither place, and the test is skipped.
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path() / "../..";
  for (const char* up : {"..", "../.."})
    if (std::filesystem::exists(root / up / "shared/corpus/midi/real/the-album.mid"))
      return root / up / "shared/corpus/midi/real/the-album.mid";
  return {};
}

TEST_F(AppTest, CancellingAConversionLeavesTheSongAndItsBuffer) {
  const std::filesystem::path album = TheAlbum();
  if (album.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is not here";
  Start();
  const std::string path = File("kept.qlc");
  WriteTitledSong(path, "Kept");
  Client().OpenSong(path);
  // The event count and the score pointer are kept to show that a cancelled conversion touched
  // neither.
  const int events = Client().SongBuffer().Count();
  TMusicScore* kept = Client().CurrentScore();

  // Cancel as a person would: the button, then Yes to "Are you sure?".
  int dialogsSeen = 0;
  // OpenSong does not return until the conversion ends, so the button is pressed from a timer that
  // fires while the "Working" dialog is up. At each tick it looks through the visible top-level
  // windows for that title.
  QTimer cancel;
  cancel.setInterval(20);
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible() || widget->windowTitle() != "Working") continue;
      ++dialogsSeen;
      EXPECT_EQ(QApplication::activeModalWidget(), widget);  // the window takes no input
      if (auto* button = widget->findChild<QPushButton*>("cancel")) button->click();
    }
  });
  cancel.start();
  Client().OpenSong(album.string());
  cancel.stop();
  // Without this the test could pass although the conversion finished before the dialog was ever
  // found.
  EXPECT_GT(dialogsSeen, 0);
  EXPECT_TRUE(Messages.Saw("Cancel Confirmation"));
  EXPECT_EQ(Client().CurrentScore(), kept);
  EXPECT_EQ(Client().SongBuffer().Count(), events);
  EXPECT_EQ(App->Frame().windowTitle(), "kept - QLPlayer");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Answered No, the conversion goes on to the end.
  Messages.AnswerYes = false;
  // The same timer presses the button again, perhaps several times; with No as the answer, each
  // press has to let the conversion carry on.
  cancel.start();
  Client().OpenSong(album.string());
  cancel.stop();
  EXPECT_NE(Client().CurrentScore(), kept);
  EXPECT_EQ(App->Frame().windowTitle(), "the-album - QLPlayer");
  EXPECT_GT(Client().SongBuffer().Count(), 1000);
}

TEST_F(AppTest, TheReadableOptionConvertsTheShownFileAgainAndTheStatusBarSaysWhich) {
  // One unnamed piano track: the exact notation names its staff plainly, the readable one
  // after its instrument.
  TSmfTrackWriter tune;
  // Two quarters at 480 ticks each. No program change is sent, and the readable notation still
  // calls the staff Acoustic Grand Piano, the first General MIDI instrument.
  tune.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).NoteOn(0, 0, 64, 100).NoteOff(480, 0, 64);
  tune.EndOfTrack();
  const std::string midi = File("tune.mid");
  WriteFile(midi, WriteSmf(1, 480, {tune.bytes()}));
  const auto staffName = [&] {
    return std::string(Client().CurrentScore()->GetStaff(0)->StaffName);
  };
  const auto shown = [&] { return App->Frame().NotationField()->text().toStdString(); };

  Start();
  EXPECT_EQ(shown(), "");
  Client().OpenSong(midi);
  EXPECT_EQ(staffName(), "Staff");
  EXPECT_EQ(shown(), "Exact notation");

  // The click toggles the box, so this counts on the option being off at the start. The OK button
  // is found by its text without the mnemonic sign.
  WhenModal<TOptionsDlg>([](TOptionsDlg* dialog) {
    dialog->findChild<QCheckBox*>("readableMidi")->click();
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove('&') == "OK") button->click();
  });
  App->Frame().Action(133)->trigger();
  EXPECT_TRUE(App->Options.ReadableMidi);
  EXPECT_EQ(staffName(), "Acoustic Grand Piano");  // converted again at OK
  EXPECT_EQ(shown(), "Readable notation");

  // Opening the file anew has to follow the option too, not just the conversion made when the
  // dialog closed.
  Client().OpenSong(midi);
  EXPECT_EQ(staffName(), "Acoustic Grand Piano");
  EXPECT_EQ(shown(), "Readable notation");
  EXPECT_EQ(App->Frame().windowTitle(), "tune - QLPlayer");

  // A song file has a notation of its own.
  const std::string song = File("song.qlc");
  WriteTitledSong(song, "Song");
  Client().OpenSong(song);
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(Messages.Messages.empty());
}

}  // namespace
}  // namespace ql::test
