/*
 * Builds the main window and carries out its commands. The constructor makes the client first,
 * because the menus connect to it; AddCommand then files each action under its command number, and
 * the toolbar, the practice tools and the handlers fetch actions from that map, so the menus must
 * come before them. Menu, toolbar and key all trigger the same action, which runs a Cm method here
 * or a call on the client. While a song plays, the client's position flows back into the status
 * bar fields. Settings pass through SysInfo: the page view and status bar choices are written as
 * they change, the toolbar and window state on closing.
 */
#include "app/player_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "app/choose_view_groups.h"
#include "app/dialogs/about_dialog.h"
#include "app/dialogs/help.h"
#include "app/dialogs/history_dialog.h"
#include "app/dialogs/options_dialog.h"
#include "app/dialogs/toolbar_dialog.h"
#include "app/mixer_dock.h"
#include "app/player_app.h"
#include "app/player_client.h"
#include "app/practice_bar.h"
#include "app/print_pages.h"
#include "app/settings/sys_info.h"
#include "app/toolbar_icons.h"
#include "app/toolbar_state.h"
#include "app/window_state.h"
#include "export/musicxml/musicxml_export.h"
#include "platform/output_file.h"
#include "platform/ui_services.h"
#include "session/output_choice.h"

namespace ql {

namespace {

// Title, object name and the name under which the toolbar's state is read and written, all in one.
// After a change here, state saved under the old name is no longer found.
constexpr char kToolbarName[] = "Tools";

// One string holds both texts: the status-bar part up to the first newline or tab, the tool tip
// after it. The menus' own numbers (101, 120, 130, 140, 150) have hints here although they have no
// entry in the action map. An unknown number gives an empty string, so the result is never null.
const char* HintText(int command) {
  switch (command) {
    case 101:
      return "File operations";
    case 102:
      return "Open another song\nOpen another song (Ctrl+O)";
    case 103:
      return "Show information about the song\nInformation from the author (Ctrl+I)";
    case 104:
      return "Quit the program";
    case 105:
      return "View a list of recently open songs\tFile History";
    case 106:
      return "Save the song's notation as MusicXML, which notation programs read";
    case 107:
      return "Print the staffs the views show on pages\nPrint (Ctrl+P)";
    case 108:
      return "Show the pages as they will be printed";
    case 109:
      return "Save the staffs the views show as pages of a PDF document";
    case 120:
      return "View options";
    case 121:
      return "Zoom in on the score\nZoom In (+)";
    case 122:
      return "Zoom out of the score\nZoom Out (-)";
    case 123:
      return "Show the window on the whole screen\nFull Screen (F11)";
    case 124:
      return "Choose the staff groups the two views show";
    case 125:
      return "Show the upper view's staffs as systems wrapped to the window's width";
    case 126:
      return "Show the upper view's staffs as one continuous line";
    case 130:
      return "Tools";
    case 131:
      return "Play the song\nStart Play (F5)";
    case 132:
      return "Stop playing the song or send all notes off when not playing\nStop Play (Esc)";
    case 133:
      return "Options";
    case 140:
      return "Help commands";
    case 150:
      return "Practice tools: pause, loop, tempo, mixer";
    case 151:
      return "Pause the song, or go on where it paused\nPause/Resume (Space)";
    case 152:
      return "Put the play cursor back to the start of the song\nBack to Start (Home)";
    case 153:
      return "Play from the bar before the one playing\nBar Back (Ctrl+Left)";
    case 154:
      return "Play from the bar after the one playing\nBar Forward (Ctrl+Right)";
    case 155:
      return "Start the loop at the bar playing\nLoop Start ([)";
    case 156:
      return "End the loop at the bar playing\nLoop End (])";
    case 157:
      return "Click on every beat\nMetronome";
    case 158:
      return "One bar of clicks before the song starts\nCount-In";
    case 159:
      return "Play the loop's bars again and again\nLoop";
    case 160:
      return "Show the mixer: mute, solo and volume of each staff\nMixer";
    case 141:
      return "Open help contents";
    case 142:
      return "About this program";
    case 20303:
      return "Press the Ctrl key to prevent docking";
    case 20304:
      return "Enable/disable toolbars";
    case 32040:
      return "Show and hide the status bar";
    default:
      return "";
  }
}

}  // namespace

// The cut to 199 characters comes before the split, so it limits the two parts together. For 102
// the newline is at index 17: the status text is "Open another song" and the tool tip "Open
// another song (Ctrl+O)".
THint CommandHint(int command) {
  const QString text = QString::fromUtf8(HintText(command)).left(199);
  // The history's hint parts its tool tip with a tab; a status bar shows no tab.
  const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[\n\t]")));
  // A hint without a separator serves as both texts: 104 gives "Quit the program" twice.
  if (cut < 0) return {text, text};
  return {text.left(cut), text.mid(cut + 1)};
}

// The order matters: the client exists before BuildMenus connects to it, and the actions exist
// before BuildToolbar and BuildPractice look them up. The saved status bar and page view choices
// are applied through the ordinary commands, so they come after everything those commands touch.
TQLPlayerFrame::TQLPlayerFrame(TQLPlayerApp& app) : App(app) {
  setObjectName(QStringLiteral("TQLPlayerFrame"));
  setWindowTitle(QStringLiteral("QLPlayer"));
  app.SetCaptionWindow(this);
  setWindowIcon(ToolbarIcon(131));
  // Runs for the life of the window; UpdatePlayTime takes all its readings from this one clock, in
  // milliseconds.
  Elapsed.start();
  PlayerClient = new TQLPlayerClient(app, *this, this);
  setCentralWidget(PlayerClient);
  const TWindowSettings place = TWindowSettings::Read(SysInfo());
  BuildMenus();
  BuildToolbar();
  BuildStatusBar();
  BuildPractice();
  // Last, so that the saved layout finds every toolbar and the mixer it places.
  RestoreLayout(place.ToolbarLayout);
  setAcceptDrops(true);
  // CmStatusBar is a toggle, and BuildMenus left the bar's action checked, so a single call hides
  // the bar, clears the check mark and writes the same 0 back.
  if (SysInfo().ReadInt("Options", "ShowStatusBar", 1) == 0) CmStatusBar();
  if (SysInfo().ReadInt("Options", "PageView", 0) != 0) CmPageView(true);
  PlaceWindow(*this, place);
  PlayerClient->SetTwoViewSplit(place.SplitPercent);
  PlayerClient->SetUp();
}

// The function set in BuildStatusBar holds a pointer to this window. Taking it out keeps a later
// status text from being sent to a destroyed frame.
TQLPlayerFrame::~TQLPlayerFrame() {
  SysInfo().SetStatusShower(nullptr);
}

// Gives null for a number without an action, unlike the Actions.at calls elsewhere, which throw. A
// caller that uses the result directly must know that AddCommand has filed the number.
QAction* TQLPlayerFrame::Action(int command) const {
  const auto found = Actions.find(command);
  return found == Actions.end() ? nullptr : found->second;
}

// The frame owns the action, and the menu only shows it. Each number may be used once: a second
// action under the same number would take over the map entry while the first stayed in its menu.
QAction* TQLPlayerFrame::AddCommand(QMenu* menu, int command, const QString& text,
                                    const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, this);
  const THint hint = CommandHint(command);
  action->setStatusTip(hint.Status);
  action->setToolTip(hint.ToolTip);
  action->setShortcuts(keys);
  menu->addAction(action);
  Actions[command] = action;
  return action;
}

void TQLPlayerFrame::BuildMenus() {
  // These menus use their numbers only to find a hint; they are not filed in Actions.
  const auto popup = [&](const char* title, int hint) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
    menu->menuAction()->setStatusTip(CommandHint(hint).Status);
    return menu;
  };
  TQLPlayerClient* client = PlayerClient;
  QMenu* file = popup("&File", 101);
  connect(AddCommand(file, 102, "&Open...", {QKeySequence(Qt::CTRL | Qt::Key_O)}),
          &QAction::triggered, this, &TQLPlayerFrame::CmFileOpen);
  // The client is the connection's context object here, so the connection ends when the client is
  // destroyed and the lambda cannot run with a stale pointer.
  connect(AddCommand(file, 103, "&Info...", {QKeySequence(Qt::CTRL | Qt::Key_I)}),
          &QAction::triggered, client, [client] { client->CmInfo(); });
  QMenu* exportMenu = file->addMenu(QStringLiteral("&Export"));
  connect(AddCommand(exportMenu, 106, "&MusicXML...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmExportMusicXml);
  connect(AddCommand(exportMenu, 109, "&PDF...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmExportPdf);
  file->addSeparator();
  connect(AddCommand(file, 107, "&Print...", {QKeySequence(Qt::CTRL | Qt::Key_P)}),
          &QAction::triggered, this, &TQLPlayerFrame::CmPrint);
  connect(AddCommand(file, 108, "Print Pre&view...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmPrintPreview);
  file->addSeparator();
  connect(AddCommand(file, 105, "&History...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmHistory);
  file->addSeparator();
  connect(AddCommand(file, 104, "E&xit", {QKeySequence(Qt::CTRL | Qt::Key_Q)}), &QAction::triggered,
          this, &QWidget::close);

  QMenu* view = popup("&View", 120);
  // Ctrl with + (or = where + needs Shift) and - as other programs zoom, beside the own keys.
  connect(
      AddCommand(view, 121, "Zoom &In",
                 {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::ALT | Qt::Key_Plus),
                  QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
      &QAction::triggered, client, [client] { client->CmZoom(2); });
  connect(AddCommand(view, 122, "Zoom &Out",
                     {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::ALT | Qt::Key_Minus),
                      QKeySequence(Qt::CTRL | Qt::Key_Minus)}),
          &QAction::triggered, client, [client] { client->CmZoom(-2); });
  view->addSeparator();
  // The group is exclusive: checking one layout unchecks the other. CmPageView relies on this and
  // sets only the mark of the layout it turns on.
  auto* layouts = new QActionGroup(this);
  QAction* pageView = AddCommand(view, 125, "&Page View", {});
  QAction* lineView = AddCommand(view, 126, "&Continuous View", {});
  for (QAction* action : {pageView, lineView}) {
    action->setCheckable(true);
    layouts->addAction(action);
  }
  // Matches the default of 0 for the saved "PageView" setting; with any other value the
  // constructor calls CmPageView(true), which moves the mark.
  lineView->setChecked(true);
  connect(pageView, &QAction::triggered, this, [this] { CmPageView(true); });
  connect(lineView, &QAction::triggered, this, [this] { CmPageView(false); });
  view->addSeparator();
  connect(AddCommand(view, 124, "Sta&ffs...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmStaffs);
  QAction* fullScreen = AddCommand(view, 123, "F&ull Screen", {QKeySequence(Qt::Key_F11)});
  fullScreen->setCheckable(true);
  connect(fullScreen, &QAction::triggered, this, &TQLPlayerFrame::CmFullScreen);
  view->addSeparator();
  QAction* statusBarAction = AddCommand(view, 32040, "&Status Bar", {});
  statusBarAction->setCheckable(true);
  statusBarAction->setChecked(true);
  connect(statusBarAction, &QAction::triggered, this, &TQLPlayerFrame::CmStatusBar);
  connect(AddCommand(view, 20304, "&Toolbars...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmToolbars);

  QMenu* tools = popup("&Tools", 130);
  connect(AddCommand(tools, 131, "&Play", {QKeySequence(Qt::Key_F5)}), &QAction::triggered, client,
          [client] { client->CmPlay(); });
  connect(AddCommand(tools, 132, "&Stop", {QKeySequence(Qt::Key_F6), QKeySequence(Qt::Key_Escape)}),
          &QAction::triggered, client, [client] { client->CmStop(); });
  tools->addSeparator();
  connect(AddCommand(tools, 133, "Options..", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmOptions);

  QMenu* practice = popup("&Practice", 150);
  connect(AddCommand(practice, 151, "&Pause/Resume", {QKeySequence(Qt::Key_Space)}),
          &QAction::triggered, client, [client] { client->CmPause(); });
  // Home and Ctrl+Left/Right are the views' keys as well: the client takes them from the
  // views (TQLPlayerClient::eventFilter), so that the views still scroll with them.
  connect(AddCommand(practice, 152, "Back to &Start\tHome", {}), &QAction::triggered, client,
          [client] { client->CmBackToStart(); });
  // The part of a menu text after a tab is merely shown in the shortcut column. It registers no
  // shortcut, so the list of keys stays empty here.
  connect(AddCommand(practice, 153, "Bar &Back\tCtrl+Left", {}), &QAction::triggered, client,
          [client] { client->CmBarStep(-1); });
  connect(AddCommand(practice, 154, "Bar &Forward\tCtrl+Right", {}), &QAction::triggered, client,
          [client] { client->CmBarStep(1); });
  practice->addSeparator();
  connect(AddCommand(practice, 155, "Loop S&tart Here", {QKeySequence(Qt::Key_BracketLeft)}),
          &QAction::triggered, client, [client] { client->CmLoopEndHere(true); });
  connect(AddCommand(practice, 156, "Loop &End Here", {QKeySequence(Qt::Key_BracketRight)}),
          &QAction::triggered, client, [client] { client->CmLoopEndHere(false); });
  practice->addSeparator();
  // No handler is connected to these three here. BuildPractice fetches the actions from the map
  // and hands them to the practice bar.
  for (const auto& [command, text] :
       {std::pair{157, "&Metronome"}, std::pair{158, "&Count-In"}, std::pair{159, "&Loop"}})
    AddCommand(practice, command, QString::fromUtf8(text), {})->setCheckable(true);
  practice->addSeparator();
  // Connected in BuildPractice, because the mixer panel does not exist yet.
  AddCommand(practice, 160, "Mi&xer", {});

  QMenu* help = popup("&Help", 140);
  connect(AddCommand(help, 141, "&Help...", {QKeySequence(Qt::Key_F1)}), &QAction::triggered, this,
          &TQLPlayerFrame::CmHelp);
  help->addSeparator();
  connect(AddCommand(help, 142, "&About...", {}), &QAction::triggered, this,
          &TQLPlayerFrame::CmAbout);
}

// Reuses the menus' actions, so a button and its menu entry share text, hints and enabled state.
// Actions.at throws if BuildMenus has not filed the number.
void TQLPlayerFrame::BuildToolbar() {
  Tools = new QToolBar(QString::fromUtf8(kToolbarName), this);
  Tools->setObjectName(QString::fromUtf8(kToolbarName));
  QFont font = Tools->font();
  font.setPointSize(SysInfo().IsNewShell() ? 8 : 10);
  Tools->setFont(font);
  Tools->setIconSize(QSize(24, 24));
  const auto place = [&](int command) {
    QAction* action = Actions.at(command);
    action->setIcon(ToolbarIcon(command));
    Tools->addAction(action);
  };
  place(102);
  place(103);
  Tools->addSeparator();
  place(121);
  place(122);
  Tools->addSeparator();
  place(131);
  place(132);
  Qt::ToolBarArea area = Qt::TopToolBarArea;
  const TToolbarState state = ReadToolbarState();
  // The stored number counts only when it is exactly one of the four areas. With Qt's values, 8
  // docks the toolbar at the bottom, while 3 matches none of them and leaves it at the top.
  for (Qt::ToolBarArea known :
       {Qt::LeftToolBarArea, Qt::RightToolBarArea, Qt::TopToolBarArea, Qt::BottomToolBarArea})
    if (state.DockValue == known) area = known;
  addToolBar(area, Tools);
}

// Without a primary screen the width and height passed on are both 0.
TToolbarState TQLPlayerFrame::ReadToolbarState() const {
  const QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
  return TToolbarState::Read(SysInfo(), kToolbarName, screen.width(), screen.height());
}

// Two records are reconciled here: the window layout is applied first, then the toolbar's own
// state corrects it. Visibility is set last, so that it overrides whatever the layout restored.
void TQLPlayerFrame::RestoreLayout(const std::string& layout) {
  const TToolbarState state = ReadToolbarState();
  // Read before the layout is applied, while the toolbar is still in the area BuildToolbar chose
  // from its state. If the layout floats a toolbar whose state says docked, this is the area it
  // goes back to.
  const Qt::ToolBarArea area = toolBarArea(Tools);
  // The window system's own record puts a floating toolbar back where it floated; the
  // toolbar's state stays the word on whether it is shown, floats and where.
  RestoreToolbarLayout(*this, layout);
  // A DockByte2 of 0 means floating; SaveToolbarState writes it by the same rule, so the two must
  // change together.
  const bool floating = state.DockByte2 == 0;
  if (!floating && Tools->isFloating()) addToolBar(area, Tools);
  // Only a toolbar that really floats is moved. If the state says floating but the layout left the
  // toolbar docked, it stays docked.
  if (floating && Tools->isFloating()) Tools->move(state.X, state.Y);
  Tools->setHidden(state.Hidden());
}

// Starts from the stored state and overwrites just what the toolbar can tell now, so the other
// fields keep their values. A toolbar docked at the bottom gives DockValue 8 and DockByte2 1.
void TQLPlayerFrame::SaveToolbarState() {
  TToolbarState state = ReadToolbarState();
  state.SetHidden(Tools->isHidden());
  state.DockValue = static_cast<uint16_t>(toolBarArea(Tools));
  state.DockByte2 = Tools->isFloating() ? 0 : 1;
  // A docked toolbar leaves X and Y alone, which keeps the place where it last floated.
  if (Tools->isFloating()) {
    state.X = static_cast<int16_t>(Tools->x());
    state.Y = static_cast<int16_t>(Tools->y());
  }
  state.Write(SysInfo(), kToolbarName);
  SysInfo().Flush();
}

// The split between the two views comes from the client and is added to the window's own settings
// before they are written, so the client must still be alive.
void TQLPlayerFrame::SaveWindowState() {
  TWindowSettings settings = WindowSettingsOf(*this);
  settings.SplitPercent = PlayerClient->TwoViewSplit();
  settings.Write(SysInfo());
  SysInfo().Flush();
}

void TQLPlayerFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  QFont font = bar->font();
  font.setPointSize(8);
  bar->setFont(font);
  Status = new QLabel(bar);
  // Plain text, so that characters such as "<" in a shown text appear as they are and are not
  // taken for markup. The other fields do the same.
  Status->setTextFormat(Qt::PlainText);
  Status->setObjectName(QStringLiteral("StatusText"));
  // The stretch of 1 gives this label the spare width. As an ordinary widget it is covered while
  // ShowNotice has a message up; the permanent widgets added below stay visible.
  bar->addWidget(Status, 1);
  Time = new QLabel(bar);
  Time->setObjectName(QStringLiteral("TimeField"));
  Time->setTextFormat(Qt::PlainText);
  Time->setAlignment(Qt::AlignCenter);
  Time->setFrameShape(QFrame::Panel);
  Time->setFrameShadow(QFrame::Sunken);
  // Room for eight digits and 8 pixels more, so that the bar does not shift as the time changes.
  // With digits 6 pixels wide this is 6 * 8 + 8 = 56.
  Time->setMinimumWidth(Time->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 8);
  bar->addPermanentWidget(Time);
  // Where the song is, to drag to another place: Play starts there, at once while playing.
  Seek = new QSlider(Qt::Horizontal, bar);
  Seek->setObjectName(QStringLiteral("PositionSlider"));
  Seek->setMinimumWidth(160);
  Seek->setToolTip(QStringLiteral("Drag to play from another place of the song"));
  Seek->setStatusTip(Seek->toolTip());
  // Acts when the handle is let go, so a drag makes one seek at its end instead of one for each
  // movement.
  connect(Seek, &QSlider::sliderReleased, this, [this] { PlayerClient->SeekTo(Seek->value()); });
  bar->addPermanentWidget(Seek);
  Position = new QLabel(bar);
  Position->setObjectName(QStringLiteral("PositionField"));
  Position->setTextFormat(Qt::PlainText);
  Position->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(Position);
  Notation = new QLabel(bar);
  Notation->setObjectName(QStringLiteral("NotationField"));
  Notation->setTextFormat(Qt::PlainText);
  Notation->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(Notation);
  SysInfo().SetStatusShower([this](const std::string& text, bool now) { ShowStatus(text, now); });
}

// With repaintNow the label is painted at once. Otherwise the text would wait for the event loop
// and not appear during work that keeps the loop busy.
void TQLPlayerFrame::ShowStatus(const std::string& text, bool repaintNow) {
  Status->setText(QString::fromStdString(text));
  if (repaintNow && Status->isVisible()) Status->repaint();
}

void TQLPlayerFrame::ShowNotation(std::optional<TMidiNotation> notation) {
  if (!notation) {
    Notation->clear();
    return;
  }
  Notation->setText(QString::fromLatin1(MidiNotationName(*notation)) + " notation");
}

// Clear empties the field and leaves PlayTime as it is. Start sets the starting point and then
// goes on to the update, so the field gets its first text in the same call.
void TQLPlayerFrame::UpdatePlayTime(TPlayTimeMode mode) {
  if (mode == TPlayTimeMode::Clear) {
    Time->clear();
    return;
  }
  const auto now = static_cast<int64_t>(Elapsed.elapsed());
  if (mode == TPlayTimeMode::Start) PlayTime.Start(now);
  const std::string text = PlayTime.Update(now);
  // An empty text means there is nothing new to show, and the field keeps what it has.
  if (!text.empty()) Time->setText(QString::fromStdString(text));
}

// The message covers the status label for 10 seconds. A text set by ShowStatus in the meantime is
// kept in the label and shows when the message goes.
void TQLPlayerFrame::ShowNotice(const std::string& text) {
  constexpr int kNoticeMs = 10000;
  statusBar()->showMessage(QString::fromStdString(text), kNoticeMs);
}

void TQLPlayerFrame::UpdatePlayDisplay() {
  UpdatePlayTime(TPlayTimeMode::Update);
  PlayerClient->UpdateHighlight();
  UpdatePosition();
}

// The text follows the song even during a drag, but the slider is left alone while its handle is
// held; otherwise each refresh would pull it away from the mouse.
void TQLPlayerFrame::UpdatePosition() {
  const QString text = QString::fromStdString(PlayerClient->PositionText());
  if (Position->text() != text) Position->setText(text);
  if (Seek->isSliderDown()) return;  // the person has it
  // Keeps the slider from announcing these changes as if the user had made them.
  const QSignalBlocker quiet(Seek);
  // The range must come before the value, because a slider clamps its value to the current range.
  // Going from a song of 1000 ticks to one of 5000 at position 3000, the other order would leave
  // the handle at 1000.
  Seek->setRange(0, PlayerClient->SongLength());
  Seek->setValue(PlayerClient->PositionTicks());
}

// Needs the menus' actions, and must run before RestoreLayout, which can only place toolbars and
// docks that are already in the window.
void TQLPlayerFrame::BuildPractice() {
  PracticeTools_ = new TPracticeBar(*PlayerClient, Actions.at(kCmMetronome), Actions.at(kCmCountIn),
                                    Actions.at(kCmLoop), this);
  addToolBar(Qt::TopToolBarArea, PracticeTools_);
  MixerPanel = new TMixerDock(*PlayerClient, this);
  addDockWidget(Qt::RightDockWidgetArea, MixerPanel);
  // Starts hidden; the Mixer command shows the panel and raises it, in case it lies behind another
  // dock in a tab.
  MixerPanel->hide();
  connect(Actions.at(kCmMixer), &QAction::triggered, this, [this] {
    MixerPanel->show();
    MixerPanel->raise();
  });
}

void TQLPlayerFrame::PracticeSongChanged() {
  // Allows a call from before BuildPractice has run. The mixer is made in that same method, so
  // this one test covers it too.
  if (!PracticeTools_) return;
  PracticeTools_->Refresh();
  MixerPanel->Refresh();
  UpdatePosition();
}

// Numbers other than the two known ones do nothing. The order here must match the list in
// CmToolbars, which derives the number from the list index.
void TQLPlayerFrame::ToolbarCommand(int command) {
  QToolBar* toolbar = command == kCmFirstToolbar       ? Tools
                      : command == kCmFirstToolbar + 1 ? PracticeTools_
                                                       : nullptr;
  // Passing isHidden to setVisible is a toggle: a hidden toolbar is shown and a shown one hidden.
  if (toolbar) toolbar->setVisible(toolbar->isHidden());
}

void TQLPlayerFrame::OpenChosen(const std::string& path) {
  App.CloseAfterPlay = false;
  PlayerClient->OpenSong(path);
}

void TQLPlayerFrame::CmFileOpen() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ReadOnly);
  // Linux names are case-sensitive; the dialog matches both spellings of each extension.
  dialog.setNameFilters({QStringLiteral("Song Files (*.qlc *.QLC *.mid *.MID *.rmi *.RMI "
                                        "*.kar *.KAR)"),
                         QStringLiteral("All Files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("qlc"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenChosen(dialog.selectedFiles().front().toStdString());
}

// The notation on screen, written by the same writer as the command-line tool's
// export-musicxml: .mxl names ask for the compressed form.
void TQLPlayerFrame::CmExportMusicXml() {
  const TMusicScore* score = PlayerClient->CurrentScore();
  if (!score) return;
  QFileDialog dialog(this, QStringLiteral("Export MusicXML"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(
      {QStringLiteral("MusicXML (*.musicxml)"), QStringLiteral("Compressed MusicXML (*.mxl)")});
  dialog.setDefaultSuffix(QStringLiteral("musicxml"));
  // The default suffix is added to names typed without one, and the suffix decides the format.
  // With the compressed filter chosen, "song" becomes "song.mxl"; without this switch it would
  // become "song.musicxml" and be written uncompressed.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.mxl")) ? QStringLiteral("mxl")
                                                                     : QStringLiteral("musicxml"));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().front().toStdString();
  std::string error;
  if (!WriteMusicXmlFile(*score, path, error))
    Ui().ShowMessage(path + ": " + error, "Export MusicXML", TMessageKind::Exclamation);
}

// Also runs at startup, when no click has set the check mark. setChecked does not emit triggered,
// so setting the mark here does not call this method again.
void TQLPlayerFrame::CmPageView(bool on) {
  PlayerClient->ShowPageView(on);
  Action(on ? kCmPageView : kCmContinuousView)->setChecked(true);
  SysInfo().WriteInt("Options", "PageView", on ? 1 : 0);
}

// Null when no song is open, so callers must test the result. The page setup comes from the
// caller: the chosen paper for a printer, a fixed one for a PDF.
std::unique_ptr<TPrintedSong> TQLPlayerFrame::PrintedSong(const TPageSetup& setup) const {
  TMusicScore* score = PlayerClient->CurrentScore();
  if (!score) return nullptr;
  // What the window shows: the upper view's group, then the lower one's when it shows.
  const TViewGroups& shown = PlayerClient->ShownGroups();
  std::vector<std::string> groups{shown.Top};
  if (PlayerClient->BottomViewUsed() && shown.Bottom) groups.push_back(*shown.Bottom);
  return std::make_unique<TPrintedSong>(*score, groups, setup);
}

void TQLPlayerFrame::CmPrint() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Print"));
  if (dialog.exec() != QDialog::Accepted) return;
  // Laid out only after the dialog closes, because the paper chosen there decides the page setup.
  // Without a song the command ends quietly; the message is for printing that failed.
  const std::unique_ptr<TPrintedSong> song = PrintedSong(PaperOf(printer));
  if (song && !song->Print(printer))
    Ui().ShowMessage("The song cannot be printed.", "Print", TMessageKind::Exclamation);
}

void TQLPlayerFrame::CmPrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, this);
  // The preview asks again whenever its paper or orientation changes, so the pages are laid out
  // anew for the printer it passes in.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* shown) {
    if (const std::unique_ptr<TPrintedSong> song = PrintedSong(PaperOf(*shown)))
      song->Print(*shown);
  });
  dialog.exec();
}

void TQLPlayerFrame::CmExportPdf() {
  if (!PlayerClient->CurrentScore()) return;
  QFileDialog dialog(this, QStringLiteral("Export PDF"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("PDF document (*.pdf)")});
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ExportPdf(dialog.selectedFiles().front().toStdString());
}

bool TQLPlayerFrame::ExportPdf(const std::string& path) {
  const std::unique_ptr<TPrintedSong> song = PrintedSong(*PageSetupFor("a4", false));
  if (!song) return false;
  // The whole document is made in memory before the output file is opened, so a failure to make it
  // never touches the file at the path.
  const QByteArray pdf = song->Pdf();
  TOutputFile out;
  std::string error = "the document cannot be made";
  // An empty document keeps the error text set above. Otherwise the steps stop at the first that
  // fails, and out.Error() replaces the text with the reason. Success needs Commit as well, not
  // just a full write.
  if (!pdf.isEmpty()) {
    if (out.Open(path) && out.Write(pdf.constData(), static_cast<std::size_t>(pdf.size())) &&
        out.Commit())
      return true;
    error = out.Error();
  }
  Ui().ShowMessage(path + ": " + error, "Export PDF", TMessageKind::Exclamation);
  return false;
}

void TQLPlayerFrame::CmHistory() {
  App.LoadHistory();
  // A copy, because the dialog can clear the history while it is open. The chosen index refers to
  // this list, so it still finds its file name afterwards.
  std::vector<THistoryListEntry> entries;
  for (const THistoryEntry& entry : App.History.Entries()) {
    // Stops at the first unused entry, relying on the used ones standing together at the front.
    if (!entry.Used()) break;
    entries.push_back({entry.FileName, entry.Title});
  }
  const int chosen = RunHistoryDialog(this, entries, [this] { App.History.Clear(); });
  if (chosen < 0 || chosen >= static_cast<int>(entries.size())) return;
  OpenChosen(entries[static_cast<std::size_t>(chosen)].FileName);
}

void TQLPlayerFrame::CmOptions() {
  TPlayerOptions& options = App.Options;
  // The dialog edits this copy, so cancelling leaves the options untouched. The values are given
  // by position and must follow the order of the fields in TOptionsChoice.
  TOptionsChoice choice{options.AutoPlay,         options.AutoRepeat,
                        options.ReadableMidi,     options.Output.Device,
                        options.Output.SoundFont, options.Output.AudioDriver};
  if (!RunOptionsDialog(this, choice, OutputDeviceNames(App.MidiManager().Devices()))) return;
  // Compared before the new values are stored; afterwards the two would always be equal. The
  // conversion is repeated only for this change, and after the new option is in place.
  const bool notationChanged = choice.ReadableMidi != options.ReadableMidi;
  options.AutoPlay = choice.AutoPlay;
  options.AutoRepeat = choice.AutoRepeat;
  options.ReadableMidi = choice.ReadableMidi;
  options.Output = {choice.OutputDevice, choice.SoundFont, choice.AudioDriver};
  if (notationChanged) PlayerClient->ReconvertMidiFile();
}

void TQLPlayerFrame::CmToolbars() {
  const std::vector<QToolBar*> shown = {Tools, PracticeTools_};
  std::vector<TToolbarListEntry> toolbars;
  for (const QToolBar* toolbar : shown)
    toolbars.push_back({toolbar->objectName().toStdString(), !toolbar->isHidden()});
  if (!RunToolbarDialog(this, toolbars)) return;
  // Shown equal to isHidden means that the wish and the present state differ: ticked but hidden,
  // or unticked but visible. Only then is the toolbar toggled. Entry i must still belong to
  // toolbar i when the dialog returns.
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (toolbars[i].Shown == shown[i]->isHidden())
      ToolbarCommand(kCmFirstToolbar + static_cast<int>(i));
}

void TQLPlayerFrame::CmAbout() {
  TAboutDlg about(this);
  about.exec();
}

void TQLPlayerFrame::CmHelp() {
  ShowHelpFile(this, App.HelpFilePath);
}

// Uses isHidden, which tells whether the bar itself was hidden, because the constructor calls this
// before the window is shown; isVisible would be false then in any case.
void TQLPlayerFrame::CmStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setVisible(bar->isHidden());
  Actions.at(kCmStatusBar)->setChecked(!bar->isHidden());
  SysInfo().WriteInt("Options", "ShowStatusBar", bar->isHidden() ? 0 : 1);
}

// The exclusive or flips the full-screen bit alone. With Qt's values a maximised window goes from
// 2 to 6 and back to 2, so it returns maximised.
void TQLPlayerFrame::CmFullScreen() {
  // The maximised state stays under the full screen, for when the window comes back.
  setWindowState(windowState() ^ Qt::WindowFullScreen);
  Actions.at(kCmFullScreen)->setChecked(isFullScreen());
}

void TQLPlayerFrame::CmStaffs() {
  TQLPlayerClient& client = *PlayerClient;
  if (const auto chosen = ChooseViewGroups(this, *client.CurrentScore(), client.ShownGroups()))
    client.ShowGroups(*chosen);
}

// The state is saved before the child windows are closed. A floating toolbar is such a window too,
// and closing it first would save it as hidden, so it would be missing at the next start.
void TQLPlayerFrame::closeEvent(QCloseEvent* event) {
  PlayerClient->StopPlay();
  SaveToolbarState();
  SaveWindowState();
  // The help window and the like are windows of their own: left open, they would keep the
  // program running after its main window closed.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow() && child->isVisible()) child->close();
  event->accept();
}

namespace {

// The first local file of a drop, if any.
QString FirstLocalFile(const QMimeData* data) {
  // An empty string stands for no usable file, and both drag handlers test for it. URLs that are
  // not local, such as web links, are passed over.
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

// Qt delivers a drop only if the drag was accepted on entry, so a drag without a local file is
// turned away here.
void TQLPlayerFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TQLPlayerFrame::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  OpenChosen(path.toStdString());
}

}  // namespace ql
