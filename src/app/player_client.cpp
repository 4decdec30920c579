#include "app/player_client.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>

#include <cstring>

#include "app/dialogs/song_info_dialog.h"
#include "app/header_line.h"
#include "app/player_app.h"
#include "app/player_busy.h"
#include "app/player_frame.h"
#include "app/window_geometry.h"
#include "notation/score.h"
#include "platform/full_path.h"
#include "platform/text_encoding.h"
#include "platform/ui_services.h"
#include "session/open_file.h"
#include "session/output_choice.h"
#include "session/song_buffer.h"

namespace ql {

namespace {

const QEvent::Type kInitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kCommandEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kOverflowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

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

QEvent::Type TMidiSeqEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

TQLPlayerClient::TQLPlayerClient(TQLPlayerApp& app, TQLPlayerFrame& frame, QWidget* parent)
    : QWidget(parent),
      App(app),
      Frame(frame),
      Buffer(NewSongBuffer()),
      Session(app.MidiManager(), *Buffer, TQLNotifySink{this, &TQLPlayerClient::PostFromEngine},
              this),
      Score(app.DefaultScore.get()),
      Heights(app.Heights) {
  setObjectName(QStringLiteral("TQLPlayerClient"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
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
  for (TScoreView* view : {Top, Bottom}) view->View().SetStaffLabels(true);
}

TQLPlayerClient::~TQLPlayerClient() {
  // Stopping leaves no note sounding; the engine posts nothing once it has stopped.
  if (Session.Playing()) Session.Stop();
}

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

void TQLPlayerClient::ReconvertMidiFile() {
  // A copy: a good open replaces it.
  if (const std::optional<std::string> path = MidiFilePath) Open(*path, false);
}

void TQLPlayerClient::Open(const std::optional<std::string>& path, bool autoPlay) {
  TQLPlayerBusy busy;
  if (Session.Playing()) StopPlay();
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
    if (opened.Kind == TFileKind::MidiFile) notation = opened.Notation;
    overflowed = opened.Overflowed;
    staffsLeftOut = opened.StaffsLeftOut;
  } else {
    // The default score's one empty staff has nothing to play, and Play does nothing for it.
    Buffer->Reset();
  }
  App.Performer.Attach(nullptr);  // Play attaches the song again; the old one is about to go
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

  FocusTopView();
  const bool play = path && autoPlay && App.Options.AutoPlay;
  if (overflowed || staffsLeftOut > 0) {
    if (play) ++PendingPlays;
    QCoreApplication::postEvent(
        this, new TOverflowEvent(play, overflowed, Score->StaffCount(), staffsLeftOut));
  } else if (play) {
    PostCommand(kCmPlay);
  }
}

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
    bottom.SetScore(*App.DefaultScore);
    SetSplit(100);
  }
}

void TQLPlayerClient::SetTwoViewSplit(int percent) {
  TwoViewPercent = ClampSplitPercent(percent);
  if (BottomUsed) SetSplit(TwoViewPercent);
}

void TQLPlayerClient::SplitterMoved() {
  const QList<int> sizes = Split->sizes();
  const int total = sizes.value(0) + sizes.value(1);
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
  if (fitted.Title != Heights.Title || fitted.Author != Heights.Author ||
      fitted.Copyright != Heights.Copyright) {
    Heights = fitted;
    SetHeaderFonts();
  }
  const THeaderHeights& heights = Heights;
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
  Split->setGeometry(0, splitTop, w, std::max(0, splitBottom - splitTop));
  SetSplit(Percent);
}

void TQLPlayerClient::PostCommand(int command) {
  if (command == kCmPlay) ++PendingPlays;
  QCoreApplication::postEvent(this, new TCommandEvent(command));
}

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

void TQLPlayerClient::PostFromEngine(void* context, const char* message, uint32_t code) {
  if (message == nullptr || std::strcmp(message, kQLMidiSeqMessage) != 0) return;
  // postEvent is safe from any thread; the client handles the notice between other events.
  QCoreApplication::postEvent(static_cast<TQLPlayerClient*>(context), new TMidiSeqEvent(code));
}

void TQLPlayerClient::CmPlay() {
  if (!HasSomethingToPlay(*Buffer)) return;
  // The device and SoundFont of Options count from the next start on.
  if (Session.Playing()) StopPlay();
  const std::string notice = UseOutputSettings(App.MidiManager(), App.Options.Output);
  if (!notice.empty()) Frame.ShowNotice(notice);
  Session.Play();
  App.PlayStateChanged();
}

void TQLPlayerClient::PlayStarting() {
  SysInfo().PushStatus("Playing...");
  repaint();
  App.Performer.Attach(Score);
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
  QCoreApplication::removePostedEvents(this, TMidiSeqEvent::EventType());
}

void TQLPlayerClient::StopPlay() {
  if (!Session.Playing()) return;
  Session.Stop();
  App.PlayStateChanged();
}

void TQLPlayerClient::CmStop() {
  if (Session.Playing()) {
    StopPlay();
    return;
  }
  // Nothing plays: Stop silences every port instead.
  TQLPlayerBusy busy;
  Session.Stop();
  update();
}

void TQLPlayerClient::EvMidiSeq(uint32_t code) {
  Session.SetRepeat(App.Options.AutoRepeat);
  Session.OnNotice(code);
  App.PlayStateChanged();
}

void TQLPlayerClient::UpdateHighlight() {
  if (!Session.Playing()) return;
  const uint32_t position = App.MidiManager().SongPosition();
  if (!App.Performer.Seek(static_cast<int>(position))) return;
  Top->View().RefreshHighlight(App.Performer);
  if (PagesShown) Pages->Follow(App.Performer);
  if (BottomUsed) Bottom->View().RefreshHighlight(App.Performer);
}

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
