/*
 * Runs the player's client area: a song is opened into a score for the views and an event buffer
 * for playing, and practice, the views and the header lines are all reset to it together. Commands
 * and notices that have to wait their turn, those from the engine's thread among them, are posted
 * as Qt events and taken up in event(). Starting a performance goes through PlayFrom(), which
 * stops what sounds, applies the output settings and makes sure that practice has its source
 * before it plays. The play cursor, the loop settings and the split percentages are shared by
 * mouse, keys and commands. A score pointer may be replaced only after playing has stopped and the
 * performer has let go of the old score.
 */
#include "app/player_client.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/dialogs/song_info_dialog.h"
#include "app/header_line.h"
#include "app/player_app.h"
#include "app/player_busy.h"
#include "app/player_frame.h"
#include "app/practice_memory.h"
#include "app/window_geometry.h"
#include "notation/score.h"
#include "platform/full_path.h"
#include "platform/text_encoding.h"
#include "platform/ui_services.h"
#include "session/bar_position.h"
#include "session/open_file.h"
#include "session/output_choice.h"
#include "session/practice/practice_text.h"
#include "session/song_buffer.h"

namespace ql {

namespace {

// Qt hands out a different number at each registration, so event() can tell these three apart by
// type alone and then cast to the matching class.
const QEvent::Type kInitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kCommandEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kOverflowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries a command number through the event queue, so that the command runs after the events
// already waiting.
class TCommandEvent : public QEvent {
 public:
  explicit TCommandEvent(int command) : QEvent(kCommandEvent), Command(command) {}
  int Command;
};

// The overflow warning and the one of staffs left out, shown once the song they are about
// is on screen.
class TOverflowEvent : public QEvent {
 public:
  TOverflowEvent(bool thenPlay, bool overflowed, int staffsShown, int staffsLeftOut)
      : QEvent(kOverflowEvent),
        ThenPlay(thenPlay),
        Overflowed(overflowed),
        StaffsShown(staffsShown),
        StaffsLeftOut(staffsLeftOut) {}
  bool ThenPlay;  // Auto Play's command waits for the warning to be read
  bool Overflowed;
  int StaffsShown;
  int StaffsLeftOut;
};

// The parent owns the label. The object name is built from the id, so 101 gives "Header101".
THeaderLine* MakeHeaderLine(QWidget* parent, int id, Qt::Alignment alignment) {
  auto* label = new THeaderLine(parent);
  label->setObjectName(QStringLiteral("Header%1").arg(id));
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  return label;
}

// The size is in pixels, not points, because LayOut() works out the line heights in pixels too.
// The face name is converted to UTF-8 before Qt gets it.
QFont HeaderFont(const TFontRecord& record, int pixels) {
  QFont font(QString::fromStdString(Windows1252ToUtf8(record.FaceName)));
  font.setPixelSize(pixels);
  font.setBold((record.Style & kFontBold) != 0);
  font.setItalic((record.Style & kFontItalic) != 0);
  return font;
}

// A header line shows the text without its line ends and control characters.
QString SongText(const char* text) {
  return QString::fromStdString(DisplayLine(TextToUtf8(text)));
}

}  // namespace

// The type is registered at the first call. A function's static is initialised once even when two
// threads arrive together, which matters because the events are made in PostFromEngine().
QEvent::Type TMidiSeqEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Practice gets this object twice: as the context of the engine's notices and as the observer of
// starts and stops. Score points to the app's default score until a song is opened, so it is never
// null for the views built below.
TQLPlayerClient::TQLPlayerClient(TQLPlayerApp& app, TQLPlayerFrame& frame, QWidget* parent)
    : QWidget(parent),
      App(app),
      Frame(frame),
      Buffer(NewSongBuffer()),
      Practice(app.MidiManager(), TQLNotifySink{this, &TQLPlayerClient::PostFromEngine}, this),
      Score(app.DefaultScore.get()),
      Heights(app.Heights) {
  setObjectName(QStringLiteral("TQLPlayerClient"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // The numbers given here are the ones HeaderLine() looks up.
  Title = MakeHeaderLine(this, 101, Qt::AlignHCenter);
  Author = MakeHeaderLine(this, 102, Qt::AlignRight);
  Copyright1 = MakeHeaderLine(this, 103, Qt::AlignHCenter);
  Copyright2 = MakeHeaderLine(this, 104, Qt::AlignHCenter);
  Split = new QSplitter(Qt::Vertical, this);
  Split->setObjectName(QStringLiteral("Splitter"));
  // The upper pane shows the line or the wrapped systems, one at a time.
  TopStack = new QStackedWidget(Split);
  TopStack->setObjectName(QStringLiteral("TopStack"));
  Top = new TScoreView(*Score, app.StaffColors, TopStack);
  Top->setObjectName(QStringLiteral("TopView"));
  Pages = new TPageViewWidget(*Score, app.StaffColors, TopStack);
  Pages->setObjectName(QStringLiteral("PageView"));
  TopStack->addWidget(Top);
  TopStack->addWidget(Pages);
  Bottom = new TScoreView(*Score, app.StaffColors, Split);
  Bottom->setObjectName(QStringLiteral("BottomView"));
  Split->addWidget(TopStack);
  Split->addWidget(Bottom);
  Split->setChildrenCollapsible(true);
  connect(Split, &QSplitter::splitterMoved, this, &TQLPlayerClient::SplitterMoved);
  // The filter sits on both the view and its viewport: key presses arrive at the view, while mouse
  // events arrive at the viewport, whose x is the one the score is asked about.
  for (TScoreView* view : {Top, Bottom}) {
    view->View().SetStaffLabels(true);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }
  // The pages take the practice keys as the line does.
  Pages->installEventFilter(this);
}

// Sees the views' mouse and key events before they do. Most are passed on after the client has
// acted on them; only the bar step while playing is swallowed.
bool TQLPlayerClient::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int x = mouse->position().toPoint().x();
    for (TScoreView* view : {Top, Bottom}) {
      if (watched != view->viewport() || mouse->button() != Qt::LeftButton) continue;
      if (event->type() == QEvent::MouseButtonRelease) {
        DragEnd(*view, x);  // dragged over bars: they are the loop
        continue;
      }
      const bool shift = mouse->modifiers() & Qt::ShiftModifier;
      // A press with Shift sets the loop at once through ClickAt(), so it leaves no drag start and
      // its release does nothing more.
      DragStart = shift ? std::nullopt : std::optional<TDragStart>({view, x});
      // A plain press moves the play cursor straight away. If it turns into a drag, DragEnd() sets
      // the loop on release and the cursor stays where the press put it.
      ClickAt(*view, x, shift);
    }
    return QWidget::eventFilter(watched, event);  // the view takes the focus as ever
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  // Home puts the play cursor back and the view goes to the start as ever.
  if (key->key() == Qt::Key_Home && !ctrl) CmBackToStart();
  // While a song plays Ctrl+Left/Right step a bar in the song; else they move the view.
  if (ctrl && Practice.Playing() && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
    // Returning true keeps the key from the view, which would otherwise scroll as well.
    CmBarStep(key->key() == Qt::Key_Left ? -1 : 1);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

TQLPlayerClient::~TQLPlayerClient() {
  // Stopping leaves no note sounding; the engine posts nothing once it has stopped.
  if (Practice.Playing()) Practice.Stop();
}

// The default score is shown first, so the window is complete before the command line is run. That
// waits for the posted event, which is handled once the event loop is going.
void TQLPlayerClient::SetUp() {
  SysInfo().PushStatus("Ready");
  OpenSong(std::nullopt);
  QCoreApplication::postEvent(this, new QEvent(kInitEvent));
}

QLabel* TQLPlayerClient::HeaderLine(int id) const {
  switch (id) {
    case 101:
      return Title;
    case 102:
      return Author;
    case 103:
      return Copyright1;
    case 104:
      return Copyright2;
    default:
      return nullptr;
  }
}

void TQLPlayerClient::FocusTopView() {
  if (PagesShown)
    Pages->setFocus(Qt::OtherFocusReason);
  else
    Top->setFocus(Qt::OtherFocusReason);
}

// Only the visible page view follows a performance, so switching it on shows the current group
// again. The focus moves too, or the keys would go to the hidden view.
void TQLPlayerClient::ShowPageView(bool on) {
  if (on == PagesShown) return;
  PagesShown = on;
  TopStack->setCurrentWidget(on ? static_cast<QWidget*>(Pages) : Top);
  if (on) Pages->ShowGroup(Groups.Top);
  FocusTopView();
}

void TQLPlayerClient::OpenSong(const std::optional<std::string>& path) {
  Open(path, true);
}

// Opens the file again without Auto Play, so that changing the notation does not start the song.
void TQLPlayerClient::ReconvertMidiFile() {
  // A copy: a good open replaces it.
  if (const std::optional<std::string> path = MidiFilePath) Open(*path, false);
}

// Replaces the song in two stages: first everything that can fail, then the change of score,
// practice and views. A return in the first stage leaves the shown song and its settings, although
// playing has already been stopped. Without a path the default score is shown.
void TQLPlayerClient::Open(const std::optional<std::string>& path, bool autoPlay) {
  TQLPlayerBusy busy;
  if (Practice.Playing()) StopPlay();
  std::unique_ptr<TMusicScore> song;
  std::optional<TMidiNotation> notation;  // a converted MIDI file's
  bool overflowed = false;
  int staffsLeftOut = 0;
  if (path) {
    // The buffer is filled only by a good open: a file that does not open, or a cancelled
    // conversion, leaves the song that was playable.
    TOpenRequest request{true, Buffer.get()};
    request.WarnOfOverflow = false;  // once the song is on screen
    // Read at every open: a changed option applies from the next file on.
    request.Conversion.Notation =
        App.Options.ReadableMidi ? TMidiNotation::Readable : TMidiNotation::Exact;
    TOpenedFile opened = OpenFile(*path, request);
    if (!opened.Opened() || !opened.Score) return;  // the reason has been shown
    song = std::move(opened.Score);
    // Set only for a converted MIDI file. Further down it decides whether MidiFilePath is kept,
    // which in turn tells PracticeSong() where to take its source from.
    if (opened.Kind == TFileKind::MidiFile) notation = opened.Notation;
    overflowed = opened.Overflowed;
    staffsLeftOut = opened.StaffsLeftOut;
  } else {
    // The default score's one empty staff has nothing to play, and Play does nothing for it.
    Buffer->Reset();
  }
  App.Performer.Attach(nullptr);  // Play attaches the song again; the old one is about to go
  // A new song starts with plain practice: its staffs and bars are its own.
  Practice.SetSource(nullptr);
  Practice.SetSettings(TPracticeSettings{});
  PracticeSource.reset();
  Cursor.reset();
  SongPath = path ? std::optional<std::string>(FullPath(*path)) : std::nullopt;
  // The former song's score is destroyed here. The performer was detached above, and the views are
  // given the new score right below.
  OwnedScore = std::move(song);
  Score = OwnedScore ? OwnedScore.get() : App.DefaultScore.get();
  MidiFilePath = notation ? path : std::nullopt;

  Top->View().SetScore(*Score);
  Pages->SetScore(*Score);
  Bottom->View().SetScore(*Score);
  ShowGroups(DefaultViewGroups(*Score));

  Title->SetText(SongText(Score->Title));
  Author->SetText(SongText(Score->Author));
  Copyright1->SetText(SongText(Score->Copyright1));
  Copyright2->SetText(SongText(Score->Copyright2));
  App.SetCaption(path);
  Frame.ShowNotation(notation);
  // A name relative to where the program was started would not open from a later run.
  if (path) App.AddToHistory(FullPath(*path), TextToUtf8(Score->Title));
  SetHeaderFonts();
  // Comes after the settings were cleared and SongPath was set, because it looks the setup up by
  // that path. The loop band and the frame are brought up to date afterwards, so they show the
  // restored setup.
  RestorePractice();
  ShowLoopBand();
  Frame.PracticeSongChanged();

  FocusTopView();
  const bool play = path && autoPlay && App.Options.AutoPlay;
  if (overflowed || staffsLeftOut > 0) {
    // Counted as pending from now on, so PlayPending() stays true while the warning is waiting or
    // being read. WarnOfOverflow() takes the count back.
    if (play) ++PendingPlays;
    QCoreApplication::postEvent(
        this, new TOverflowEvent(play, overflowed, Score->StaffCount(), staffsLeftOut));
  } else if (play) {
    PostCommand(kCmPlay);
  }
}

// Events are still handled while a warning is open, and event() sets Play commands aside as long
// as Warning is true. Both warnings can appear, one after the other.
void TQLPlayerClient::WarnOfOverflow(bool thenPlay, bool overflowed, int staffsShown,
                                     int staffsLeftOut) {
  Warning = true;
  if (staffsLeftOut > 0) ShowStaffsLeftOutWarning(staffsShown, staffsLeftOut);
  if (overflowed) ShowOverflowWarning();
  Warning = false;
  // What was asked meanwhile, or Auto Play, starts now that the warning has been read.
  const int plays = PlaysAfterWarning + (thenPlay ? 1 : 0);
  PlaysAfterWarning = 0;
  PendingPlays -= plays;
  if (plays > 0) CmPlay();
}

// Line and pages both get the upper group, even though one of them is hidden, so switching between
// them shows the same staffs. The lower view is used only when there is a second group.
void TQLPlayerClient::ShowGroups(const TViewGroups& groups) {
  TStaticScoreView& top = Top->View();
  TStaticScoreView& bottom = Bottom->View();
  Groups = groups;
  if (top.GroupName != groups.Top) top.ShowGroup(groups.Top);
  if (Pages->View().State.GroupName != groups.Top) Pages->ShowGroup(groups.Top);
  top.ShowHorizontalScrollBar(false);
  BottomUsed = groups.Bottom.has_value();
  // One group leaves no empty strip below it: the lower pane goes with its split bar.
  Bottom->setVisible(BottomUsed);
  if (BottomUsed) {
    if (bottom.Score != Score) bottom.SetScore(*Score);
    bottom.ShowGroup(*groups.Bottom);
    bottom.ShowHorizontalScrollBar(false);
    SetSplit(TwoViewPercent);
  } else {
    // An unused lower view is given the default score, so it holds no pointer to a song that may
    // be replaced. It gets the song back above when a second group is shown.
    bottom.SetScore(*App.DefaultScore);
    SetSplit(100);
  }
  ShowLoopBand();
}

// With one view showing, the share is only stored; ShowGroups() applies it when the lower view
// returns.
void TQLPlayerClient::SetTwoViewSplit(int percent) {
  TwoViewPercent = ClampSplitPercent(percent);
  if (BottomUsed) SetSplit(TwoViewPercent);
}

// Panes of 300 and 100 pixels give 300 * 100 / 400 = 75 percent. Percent keeps the place as
// dragged, while the share remembered for two views is clamped.
void TQLPlayerClient::SplitterMoved() {
  const QList<int> sizes = Split->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // With one view the sizes say nothing about the person's choice, and a total of 0 cannot be
  // divided by.
  if (!BottomUsed || total <= 0) return;
  Percent = sizes.value(0) * 100 / total;
  TwoViewPercent = ClampSplitPercent(Percent);
}

void TQLPlayerClient::SetHeaderFonts() {
  const THeaderHeights& heights = Heights;
  Title->setFont(HeaderFont(Score->Fonts.Fonts[kFontPageTitle], heights.Title));
  Author->setFont(HeaderFont(Score->Fonts.Fonts[kFontPageText], heights.Author));
  const QFont copyright = HeaderFont(Score->Fonts.Fonts[kFontPageSmallText], heights.Copyright);
  Copyright1->setFont(copyright);
  Copyright2->setFont(copyright);
}

// The lower pane gets the remainder, so rounding loses no pixel: 50 percent of 401 gives 200 and
// 201. Percent is kept because LayOut() applies it again at each new height.
void TQLPlayerClient::SetSplit(int percent) {
  Percent = percent;
  const int height = std::max(Split->height(), 2);
  Split->setSizes({height * percent / 100, height - height * percent / 100});
}

void TQLPlayerClient::resizeEvent(QResizeEvent*) {
  LayOut();
}

void TQLPlayerClient::LayOut() {
  const int w = width(), h = height();
  const THeaderHeights fitted = HeaderHeightsForWindow(App.Heights, h);
  // The fonts are made again only when a height has changed, not at each step of a resize.
  if (fitted.Title != Heights.Title || fitted.Author != Heights.Author ||
      fitted.Copyright != Heights.Copyright) {
    Heights = fitted;
    SetHeaderFonts();
  }
  const THeaderHeights& heights = Heights;
  // A line is 1.3 times its font's pixel height, cut to a whole pixel: a height of 15 gives 19.
  const int titleH = static_cast<int>(1.3 * heights.Title);
  const int authorH = static_cast<int>(1.3 * heights.Author);
  const int copyrightH = static_cast<int>(1.3 * heights.Copyright);
  const int border = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  Title->setGeometry(0, 0, w, titleH);
  Author->setGeometry(0, titleH, std::max(0, w - 10 * border), authorH);
  Copyright2->setGeometry(0, h - copyrightH, w, copyrightH);
  Copyright1->setGeometry(0, h - copyrightH - 1 - copyrightH, w, copyrightH);
  const int splitTop = titleH + authorH;
  const int splitBottom = h - copyrightH - 1 - copyrightH;
  // In a very low window the header lines can need more than there is; the splitter then gets
  // height 0 instead of a negative one.
  Split->setGeometry(0, splitTop, w, std::max(0, splitBottom - splitTop));
  SetSplit(Percent);
}

// Play is counted here and counted down when it runs, which is what PlayPending() reports. event()
// acts on Play and Stop only.
void TQLPlayerClient::PostCommand(int command) {
  if (command == kCmPlay) ++PendingPlays;
  QCoreApplication::postEvent(this, new TCommandEvent(command));
}

// The client's own four event types are dealt with here; the rest go to QWidget.
bool TQLPlayerClient::event(QEvent* event) {
  if (event->type() == TMidiSeqEvent::EventType()) {
    EvMidiSeq(static_cast<TMidiSeqEvent*>(event)->Code);
    return true;
  }
  if (event->type() == kInitEvent) {
    App.RunCommandLine();
    return true;
  }
  if (event->type() == kOverflowEvent) {
    const auto* warning = static_cast<TOverflowEvent*>(event);
    WarnOfOverflow(warning->ThenPlay, warning->Overflowed, warning->StaffsShown,
                   warning->StaffsLeftOut);
    return true;
  }
  if (event->type() == kCommandEvent) {
    const int command = static_cast<TCommandEvent*>(event)->Command;
    // This is reached while a warning's dialog is open. PendingPlays is left alone, because
    // WarnOfOverflow() subtracts the held-back Plays itself.
    if (command == kCmPlay && Warning) {
      ++PlaysAfterWarning;  // still pending: it runs when the warning is closed
    } else if (command == kCmPlay) {
      --PendingPlays;
      CmPlay();
    } else if (command == kCmStop) {
      CmStop();
    }
    return true;
  }
  return QWidget::event(event);
}

// May run on the engine's thread, so it touches no member or widget and only posts. Qt deletes the
// event after delivery.
void TQLPlayerClient::PostFromEngine(void* context, const char* message, uint32_t code) {
  if (message == nullptr || std::strcmp(message, kQLMidiSeqMessage) != 0) return;
  // postEvent is safe from any thread; the client handles the notice between other events.
  QCoreApplication::postEvent(static_cast<TQLPlayerClient*>(context), new TMidiSeqEvent(code));
}

void TQLPlayerClient::CmPlay() {
  PlayFrom(Cursor);
}

// Starts at a song position, or at the start of the practice range when there is none. A running
// performance is stopped first, so the output settings are changed while nothing plays.
void TQLPlayerClient::PlayFrom(std::optional<int> ticks) {
  if (!HasSomethingToPlay(*Buffer)) return;
  // The device and SoundFont of Options count from the next start on.
  if (Practice.Playing()) StopPlay();
  const std::string notice = UseOutputSettings(App.MidiManager(), App.Options.Output);
  if (!notice.empty()) Frame.ShowNotice(notice);
  // Called for its effect: it gives Practice its source if that has not been made yet, and Play()
  // below relies on it.
  PracticeSong();
  Practice.Play(ticks);
  App.PlayStateChanged();
}

// Builds the source at the first need after a song was opened; later calls return the same one
// until Open() drops it. MIDI files and the default score are read from the event buffer, other
// songs from the score itself.
const TPracticeSource& TQLPlayerClient::PracticeSong() {
  if (!PracticeSource) {
    const bool midiFile = MidiFilePath.has_value();
    PracticeSource = std::make_unique<TPracticeSource>(midiFile || Score == App.DefaultScore.get()
                                                           ? PracticeSourceOfEvents(*Buffer, Score)
                                                           : PracticeSourceOfScore(*Score));
    // The settings are copied before the source is set and put back after, so the ones in force
    // outlast the change of source.
    const TPracticeSettings settings = Practice.Settings();
    Practice.SetSource(PracticeSource.get());
    Practice.SetSettings(settings);
  }
  return *PracticeSource;
}

// Both checks come before any change, so a refused setup leaves the old one playing and
// remembered. Default settings are passed on as no text, so there is no setup to restore for such
// a song.
bool TQLPlayerClient::SetPracticeSettings(const TPracticeSettings& settings) {
  if (!CheckPracticeSettings(settings).empty()) return false;
  if (!PracticeRange(PracticeSong(), settings, nullptr)) return false;
  Practice.SetSettings(settings);
  ShowLoopBand();
  if (SongPath)
    TPracticeMemory(SysInfo()).Remember(
        *SongPath, settings.IsDefault()
                       ? std::nullopt
                       : std::optional<std::string>(PracticeSettingsText(settings)));
  return true;
}

// Sets the settings on Practice directly, not through SetPracticeSettings(), as there is no need
// to remember again what was just read.
void TQLPlayerClient::RestorePractice() {
  if (!SongPath) return;
  const std::optional<std::string> text = TPracticeMemory(SysInfo()).SetupOf(*SongPath);
  if (!text) return;
  std::optional<TPracticeSettings> settings = PracticeSettingsFromText(*text);
  // A setup of another version of the file may name staffs or bars it no longer has.
  if (!settings) return;
  const TPracticeSource& song = PracticeSong();
  // With five staffs remembered and three in the song, the last two entries are dropped. A bar
  // range that does not fit is not trimmed: the whole setup is then left out.
  if (settings->Staffs.size() > song.StaffNames.size())
    settings->Staffs.resize(song.StaffNames.size());
  if (PracticeRange(song, *settings, nullptr)) Practice.SetSettings(*settings);
}

// Passes of 0 is how LoopBars() turns the loop on. The band is worked out per view, from the first
// staff that view shows.
void TQLPlayerClient::ShowLoopBand() {
  const TPracticeSettings& settings = Practice.Settings();
  for (TScoreView* view : {Top, Bottom}) {
    std::optional<std::pair<int, int>> band;
    const TScoreDrawInfo& info = *view->View().DrawInfo;
    if (settings.Passes == 0 && settings.FromBar && info.ShownStaffCount > 0) {
      const TMusicStaff& staff = *info.Shown(0).Staff;
      const auto from = BarStartTicks(staff, Score->MeasureStart, *settings.FromBar);
      // The band ends where the bar after ToBar starts: for bars 3 to 5 that is the start of bar
      // 6. Without a ToBar the sum is INT_MAX, which the - 1 keeps from overflowing. If no such
      // bar is found, the band runs on to INT_MAX.
      const auto to =
          BarStartTicks(staff, Score->MeasureStart, settings.ToBar.value_or(INT_MAX - 1) + 1);
      if (from) band = std::pair{*from, to.value_or(INT_MAX)};
    }
    view->SetBand(band);
  }
}

// Turns a place in the score into a position in play order; the two differ where bars are played
// more than once. None for the default score or where no item is hit.
std::optional<int> TQLPlayerClient::PlayTicksAt(TScoreView& view, int x) {
  if (Score == App.DefaultScore.get()) return std::nullopt;
  const auto clicked = view.View().ItemTicksAtX(x);
  if (!clicked) return std::nullopt;
  const TMusicStaff* staff = Score->GetStaff(clicked->Staff);
  if (!staff) return std::nullopt;
  return FirstPlayTicks(PracticeSong().Bars, *staff, Score->MeasureStart, clicked->Ticks);
}

// The two positions may come in either order: dragging from bar 7 back to bar 4 loops 4 to 7.
// Other practice settings stay as they are.
void TQLPlayerClient::LoopBars(int fromTicks, int toTicks) {
  const TBarMap& bars = PracticeSong().Bars;
  const int from = bars.BarAt(fromTicks);
  const int to = bars.BarAt(toTicks);
  TPracticeSettings settings = Practice.Settings();
  settings.FromBar = std::min(from, to);
  settings.ToBar = std::max(from, to);
  settings.Passes = 0;
  if (SetPracticeSettings(settings)) Frame.PracticeSongChanged();
}

void TQLPlayerClient::ClickAt(TScoreView& view, int x, bool loop) {
  const std::optional<int> ticks = PlayTicksAt(view, x);
  if (!ticks) return;
  if (loop) {
    // From the bar of the play cursor (the one playing, while playing) to the one clicked.
    LoopBars(Practice.Playing() ? Practice.SongTicks() : Cursor.value_or(0), *ticks);
    return;
  }
  Cursor = ticks;
  // PlayFrom() starts the song again, so a click is heard at once while playing.
  if (Practice.Playing()) PlayFrom(Cursor);
  Frame.PracticeSongChanged();
}

void TQLPlayerClient::DragEnd(TScoreView& view, int x) {
  constexpr int kDragPixels = 8;  // less is a click that shook
  // Press and release must be in the same view. After a press at x 100, a release at 108 is still
  // a click and one at 109 is a drag.
  if (!DragStart || DragStart->View != &view || std::abs(x - DragStart->X) <= kDragPixels) return;
  const std::optional<int> from = PlayTicksAt(view, DragStart->X);
  const std::optional<int> to = PlayTicksAt(view, x);
  DragStart.reset();
  if (from && to) LoopBars(*from, *to);
}

// Playing pauses, paused resumes, and otherwise the song starts. CmPlay() reports the new state
// itself, hence the return.
void TQLPlayerClient::CmPause() {
  if (Practice.Playing()) {
    Practice.Pause();
  } else if (Practice.Paused()) {
    Practice.Resume();
  } else {
    CmPlay();
    return;
  }
  App.PlayStateChanged();
}

void TQLPlayerClient::CmBackToStart() {
  Cursor.reset();
  if (Practice.Playing()) PlayFrom(std::nullopt);
  Frame.PracticeSongChanged();
}

// Steps through the bars in play order, so a repeated bar counts each time it is played. With
// passes starting at 0, 1920 and 3840 and the song at 2000, one step forward goes to 3840 and one
// back to 0.
void TQLPlayerClient::CmBarStep(int bars) {
  if (!Practice.Playing()) return;
  const std::vector<TBarPass>& passes = PracticeSong().Bars.Passes();
  const int ticks = Practice.SongTicks();
  std::size_t at = 0;
  while (at + 1 < passes.size() && passes[at + 1].Start <= ticks) ++at;
  // Signed, so a step back from the first pass gives -1 and is refused instead of wrapping round
  // to a huge index.
  const auto target = static_cast<std::ptrdiff_t>(at) + bars;
  if (target < 0 || target >= static_cast<std::ptrdiff_t>(passes.size())) return;
  PlayFrom(passes[static_cast<std::size_t>(target)].Start);
}

// Moving one end past the other drops the other, so the range never runs backwards: with a loop
// from 5 to 8, setting the start at bar 10 leaves 10 with no end.
void TQLPlayerClient::CmLoopEndHere(bool start) {
  if (!Practice.Playing()) return;
  TPracticeSettings settings = Practice.Settings();
  const int bar = Practice.Bar();
  if (start) {
    settings.FromBar = bar;
    if (settings.ToBar && *settings.ToBar < bar) settings.ToBar.reset();
  } else {
    settings.ToBar = bar;
    if (settings.FromBar && *settings.FromBar > bar) settings.FromBar.reset();
  }
  if (SetPracticeSettings(settings)) Frame.PracticeSongChanged();
}

int TQLPlayerClient::PositionTicks() {
  if (Practice.Playing() || Practice.Paused()) return Practice.SongTicks();
  // Idle, the place Play starts from: the play cursor, or the range's start.
  if (Cursor) return *Cursor;
  const auto range = PracticeRange(PracticeSong(), Practice.Settings(), nullptr);
  return range ? range->RangeStart : 0;
}

int TQLPlayerClient::SongLength() {
  return PracticeSong().Bars.SongLength();
}

// The position is held between 0 and the song's length. A paused song also starts playing from the
// new place.
void TQLPlayerClient::SeekTo(int ticks) {
  if (Score == App.DefaultScore.get()) return;
  Cursor = std::clamp(ticks, 0, SongLength());
  if (Practice.Playing() || Practice.Paused()) PlayFrom(Cursor);
  Frame.PracticeSongChanged();
}

std::string TQLPlayerClient::PositionText() {
  if (Score == App.DefaultScore.get()) return {};
  const TPracticeSource& song = PracticeSong();
  const int ticks = PositionTicks();
  return "bar " + std::to_string(song.Bars.BarAt(ticks)) + " of " +
         std::to_string(song.Bars.LastBar()) + "  " + ClockText(Practice.MicrosecondsAt(ticks)) +
         " / " + ClockText(Practice.TotalMicroseconds());
}

// Called by Practice as its observer when a performance starts. The status pushed here is taken
// off in PlayStopped(), so the two have to come in pairs.
void TQLPlayerClient::PlayStarting() {
  SysInfo().PushStatus("Playing...");
  // Paints at once instead of waiting for the event loop.
  repaint();
  // Attached and moved to 0 together with HighlightTicks, so FollowHighlight() starts from a known
  // place.
  App.Performer.Attach(Score);
  HighlightTicks = 0;
  App.Performer.Seek(0);
  Top->View().RefreshHighlight(App.Performer);
  if (PagesShown) Pages->Follow(App.Performer);
  if (BottomUsed) Bottom->View().RefreshHighlight(App.Performer);
  Frame.UpdatePlayTime(TQLPlayerFrame::TPlayTimeMode::Start);
  // A notice of an earlier performance means nothing to this one.
  QCoreApplication::removePostedEvents(this, TMidiSeqEvent::EventType());
}

void TQLPlayerClient::PlayStopped() {
  Frame.UpdatePlayTime(TQLPlayerFrame::TPlayTimeMode::Clear);
  // The views show the whole song again, without the highlight.
  Top->View().ForgetHighlights();
  Pages->ForgetHighlight();
  if (BottomUsed) Bottom->View().ForgetHighlights();
  update();
  SysInfo().PopStatus();
  // Notices still queued belong to the performance that has ended and must not reach the next one.
  QCoreApplication::removePostedEvents(this, TMidiSeqEvent::EventType());
}

// Does nothing for a paused song, which does not count as playing; CmStop() deals with that case.
void TQLPlayerClient::StopPlay() {
  if (!Practice.Playing()) return;
  Practice.Stop();
  App.PlayStateChanged();
}

void TQLPlayerClient::CmStop() {
  if (Practice.Playing() || Practice.Paused()) {
    // Read before StopPlay(), after which a stopped song and a paused one could no longer be told
    // apart.
    const bool paused = !Practice.Playing();
    StopPlay();
    if (paused) Practice.Stop();  // the pause is over: Play starts at the cursor again
    return;
  }
  // Nothing plays: Stop silences every port instead.
  TQLPlayerBusy busy;
  Practice.Stop();
  update();
}

void TQLPlayerClient::EvMidiSeq(uint32_t code) {
  // The option is passed on before each notice is handled, so switching Auto Repeat during a song
  // counts when its end is reported.
  Practice.SetRepeat(App.Options.AutoRepeat);
  Practice.OnNotice(code);
  App.PlayStateChanged();
}

void TQLPlayerClient::UpdateHighlight() {
  if (!Practice.Playing()) return;
  FollowHighlight(Practice.SongTicks());
}

// When a loop jumps from 7680 back to 1920, the performer is attached again, put at 0 and then
// moved on to 1920. The views are refreshed only if Seek() returns true.
void TQLPlayerClient::FollowHighlight(int ticks) {
  // The performer only walks forward: a loop's seam or a step back starts its walk again.
  if (ticks < HighlightTicks) {
    App.Performer.Attach(Score);
    App.Performer.Seek(0);
  }
  HighlightTicks = ticks;
  if (!App.Performer.Seek(ticks)) return;
  Top->View().RefreshHighlight(App.Performer);
  if (PagesShown) Pages->Follow(App.Performer);
  if (BottomUsed) Bottom->View().RefreshHighlight(App.Performer);
}

// The lower view is zoomed only when it has the focus; otherwise the zoom goes to whichever upper
// view is showing.
void TQLPlayerClient::CmZoom(int step) {
  if (BottomUsed && Bottom->hasFocus()) {
    Bottom->View().ZoomBy(step);
  } else if (PagesShown) {
    Pages->ZoomBy(step);
    // The line shares the song's zoom, and shows it when it comes back.
    Top->View().SetZoom(Pages->View().Zoom());
  } else {
    Top->View().ZoomBy(step);
  }
}

void TQLPlayerClient::CmInfo() {
  TSongInfoDlg info(&Frame, SongInfoOf(*Score));
  info.exec();
}

}  // namespace ql
