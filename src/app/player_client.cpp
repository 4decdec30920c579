#include "app/player_client.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>

#include <cstring>
#include <filesystem>

#include "app/player_app.h"
#include "app/player_busy.h"
#include "app/player_frame.h"
#include "import/open_midi_score.h"
#include "mididev/port_check.h"
#include "midifile/midi_file_open.h"
#include "notation/score.h"
#include "platform/text_encoding.h"
#include "platform/ui_services.h"
#include "songfile/open_song_file.h"

namespace ql {

namespace {

// The player's song buffer starts at 16 blocks and grows 16 at a time.
constexpr int kSongBufferGrowBy = 16;
constexpr int kSongBufferBlocks = 16;

const QEvent::Type kInitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kCommandEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TCommandEvent : public QEvent {
 public:
  explicit TCommandEvent(int command) : QEvent(kCommandEvent), Command(command) {}
  int Command;
};

QLabel* MakeHeaderLine(QWidget* parent, int id, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("Header%1").arg(id));
  label->setTextFormat(Qt::PlainText);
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

QString SongText(const char* text) {
  return QString::fromStdString(Windows1252ToUtf8(text));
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
      Buffer(kSongBufferGrowBy),
      Score(app.DefaultScore.get()) {
  setObjectName(QStringLiteral("TQLPlayerClient"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  Buffer.Allocate(kSongBufferBlocks);
  Buffer.Reset();
  Title = MakeHeaderLine(this, 101, Qt::AlignHCenter);
  Author = MakeHeaderLine(this, 102, Qt::AlignRight);
  Copyright1 = MakeHeaderLine(this, 103, Qt::AlignHCenter);
  Copyright2 = MakeHeaderLine(this, 104, Qt::AlignHCenter);
  Split = new QSplitter(Qt::Vertical, this);
  Split->setObjectName(QStringLiteral("Splitter"));
  Top = new TScoreView(Split, 101);
  Bottom = new TScoreView(Split, 102);
  Split->addWidget(Top);
  Split->addWidget(Bottom);
  Split->setChildrenCollapsible(true);
  for (TScoreView* view : {Top, Bottom}) {
    view->SetScore(Score);
    view->SetStaffLabels(true);
  }
}

TQLPlayerClient::~TQLPlayerClient() {
  StopPlay();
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
  Top->setFocus(Qt::OtherFocusReason);
}

void TQLPlayerClient::OpenSong(const std::optional<std::string>& path) {
  TQLPlayerBusy busy;
  if (IsPlaying) StopPlay();
  std::unique_ptr<TMusicScore> song;
  if (path) {
    song = IsMidiFileName(*path) ? OpenMidiFile(*path) : OpenSongFile(*path);
    if (!song) return;  // the reason has been shown; what was on screen stays
  }
  TMusicScore* shown = song ? song.get() : App.DefaultScore.get();
  if (!song) {
    // The default score's one empty staff would still send its start events; it has
    // nothing to play, and Play does nothing for it.
    Buffer.Reset();
  } else if (!IsMidiFileName(*path)) {
    Buffer.Reset();
    App.Performer.Attach(shown);
    App.Performer.Generate(Buffer);
    App.Performer.Attach(nullptr);  // Play attaches again; the old score is about to go
    if (shown->MeasureNumberStyle != 0) shown->MeasureNumberInterval = 5;
  }
  OwnedScore = std::move(song);
  Score = shown;

  Top->SetScore(Score);
  Bottom->SetScore(Score);
  Top->ShowHorizontalScrollBar(false);
  BottomUsed = false;
  for (int i = 0; i < Score->StaffCount(); ++i) {
    const char* group = Score->GetStaff(i)->GroupName;
    if (std::strcmp(group, "Hidden") != 0 && Top->GroupName() != group) {
      BottomUsed = true;
      Bottom->ShowGroup(group);
      Bottom->ShowHorizontalScrollBar(false);
      break;
    }
  }
  if (BottomUsed) {
    SetSplit(50);
  } else {
    Bottom->SetScore(App.DefaultScore.get());
    SetSplit(100);
  }

  Title->setText(SongText(Score->Title));
  Author->setText(SongText(Score->Author));
  Copyright1->setText(SongText(Score->Copyright1));
  Copyright2->setText(SongText(Score->Copyright2));
  App.SetCaption(path);
  if (path) App.AddToHistory(*path, Windows1252ToUtf8(Score->Title));
  SetHeaderFonts();

  if (Buffer.Overflowed())
    Ui().ShowMessage("Midi Data Overflow Detected. Not all of the song will play.",
                     "Midi Play Warning", TMessageKind::Information);
  FocusTopView();
  if (path && App.Options.AutoPlay) PostCommand(kCmPlay);
}

std::unique_ptr<TMusicScore> TQLPlayerClient::OpenSongFile(const std::string& path) {
  return ::ql::OpenSongFile(path).Score;
}

std::unique_ptr<TMusicScore> TQLPlayerClient::OpenMidiFile(const std::string& path) {
  TOpenedMidiScore opened = OpenMidiFileScore(path, &Buffer);
  return opened.Result == TMidiOpenResult::Opened ? std::move(opened.Score) : nullptr;
}

void TQLPlayerClient::SetHeaderFonts() {
  const THeaderHeights& heights = App.Heights;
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
  const THeaderHeights& heights = App.Heights;
  const int w = width(), h = height();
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
  if (event->type() == kCommandEvent) {
    const int command = static_cast<TCommandEvent*>(event)->Command;
    if (command == kCmPlay) {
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
  const TSingleMidiBuf* first = Buffer.Block(0);
  if (Buffer.IsEmpty() || first == nullptr || first->Count < 2) return;
  TMidiManager& manager = App.MidiManager();
  if (IsPlaying) {
    StopPlay();
  } else if (manager.IsPlaying() != 0) {
    Ui().ShowMessage(
        "The MIDI player is currently in use by another program. The song cannot be performed "
        "at this time.",
        "Play Not Possible", TMessageKind::Information);
    return;
  }
  SysInfo().PushStatus("Playing...");
  IsPlaying = true;
  manager.OpenPorts(true);
  // A performance to ports that did not open would run in silence, as if it played.
  if (const std::string silent = SilentPortsReason(manager); !silent.empty()) {
    StopPlay();
    Ui().ShowMessage(silent, "Play Failed", TMessageKind::Information);
    return;
  }
  manager.CachePatches(Buffer);
  repaint();
  App.Performer.Attach(Score);
  App.Performer.Seek(0);
  Top->PlayStart();
  Top->RefreshHighlight(App.Performer);
  if (BottomUsed) {
    Bottom->PlayStart();
    Bottom->RefreshHighlight(App.Performer);
  }
  Frame.UpdatePlayTime(TQLPlayerFrame::TPlayTimeMode::Start);
  // A notice of an earlier performance means nothing to this one.
  QCoreApplication::removePostedEvents(this, TMidiSeqEvent::EventType());
  const bool started = manager.Play(TQLNotifySink{this, &TQLPlayerClient::PostFromEngine}, Buffer);
  App.PlayStateChanged();
  if (started) return;
  StopPlay();
  Ui().ShowMessage("Initiate Play Failed", "Play Failed", TMessageKind::Information);
}

void TQLPlayerClient::StopPlay() {
  TMidiManager& manager = App.MidiManager();
  if (!IsPlaying) return;
  IsPlaying = false;
  manager.Stop();
  Top->PlayEnd();
  if (BottomUsed) Bottom->PlayEnd();
  manager.OpenPorts(false);
  Frame.UpdatePlayTime(TQLPlayerFrame::TPlayTimeMode::Clear);
  update();
  SysInfo().PopStatus();
  QCoreApplication::removePostedEvents(this, TMidiSeqEvent::EventType());
  App.PlayStateChanged();
}

void TQLPlayerClient::CmStop() {
  if (IsPlaying) {
    StopPlay();
    return;
  }
  // Nothing plays: Stop silences every port instead.
  TQLPlayerBusy busy;
  TMidiManager& manager = App.MidiManager();
  manager.OpenPorts(true);
  manager.ResetPorts();
  manager.OpenPorts(false);
  update();
}

void TQLPlayerClient::EvMidiSeq(uint32_t code) {
  if (!IsPlaying) return;
  if (code == kQLMidiSeqNextBlock) {
    App.MidiManager().LoadNextBlock();
  } else if (code == kQLMidiSeqEnded) {
    if (App.Options.AutoRepeat)
      CmPlay();
    else
      StopPlay();
  }
}

void TQLPlayerClient::UpdateHighlight() {
  if (!IsPlaying) return;
  const uint32_t position = App.MidiManager().SongPosition();
  if (!App.Performer.Seek(static_cast<int>(position))) return;
  Top->RefreshHighlight(App.Performer);
  if (BottomUsed) Bottom->RefreshHighlight(App.Performer);
}

void TQLPlayerClient::CmZoom(int step) {
  TScoreView* target = BottomUsed && Bottom->hasFocus() ? Bottom : Top;
  target->ZoomBy(step);
}

void TQLPlayerClient::CmInfo() {
  QMessageBox box(&Frame);
  box.setWindowTitle(QStringLiteral("Song Information"));
  box.setTextFormat(Qt::PlainText);
  box.setText(SongText(Score->Title) + "\n" + SongText(Score->Author) + "\n\n" +
              SongText(Score->Copyright1) + "\n" + SongText(Score->Copyright2) + "\n\n" +
              SongText(Score->Comments));
  box.exec();
}

}  // namespace ql
