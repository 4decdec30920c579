#include "app/player_app.h"

#include <QApplication>

#include <filesystem>

#include "app/default_score.h"
#include "app/dialogs/help.h"
#include "app/player_client.h"
#include "app/player_frame.h"
#include "app/qt_ui_services.h"
#include "app/settings/sys_info.h"
#include "platform/text_encoding.h"
#include "session/play_session.h"

namespace ql {

namespace {

TQLPlayerApp* g_app = nullptr;

// The play display follows the screen: about 60 turns a second, and none when idle.
constexpr int kIdleStepMs = 16;

}  // namespace

TQLPlayerApp::TQLPlayerApp(const TCommandLine& line, int screenHeight)
    : Heights(HeaderHeightsFor(screenHeight)),
      History(SysInfo()),
      DefaultScore(MakeDefaultScore()),
      HelpFilePath(ql::HelpFilePath()),
      Line(line),
      UiServices(std::make_unique<TQtUiServices>()) {
  g_app = this;
  InstallUi(UiServices.get());
  // The manager reports a missing engine through the front end, so it comes after it.
  Manager = StartMidiManager();
  Manager->ListMapperPort();
  IdleTimer.setInterval(kIdleStepMs);
  connect(&IdleTimer, &QTimer::timeout, this, &TQLPlayerApp::OnIdle);
}

TQLPlayerApp::~TQLPlayerApp() {
  IdleTimer.stop();
  CaptionWindow = nullptr;
  MainFrame.reset();  // the client stops its performance before the manager goes
  Manager.reset();
  InstallUi(nullptr);
  g_app = nullptr;
}

TQLPlayerApp& TQLPlayerApp::Instance() {
  return *g_app;
}

void TQLPlayerApp::StartInstance() {
  Options.Read(SysInfo());
  MainFrame = std::make_unique<TQLPlayerFrame>(*this);
  UiServices->SetOwner(MainFrame.get());
}

void TQLPlayerApp::EndInstance() {
  Options.Write(SysInfo());
}

void TQLPlayerApp::RunCommandLine() {
  TQLPlayerClient& client = MainFrame->Client();
  CloseAfterPlay = Line.Play && Line.CloseAfterPlay;
  if (!Line.FileName.empty()) {
    client.OpenSong(Line.FileName);
    // With Auto Play on, the open has asked for the play already.
    if (Line.Play && client.CurrentScore() != DefaultScore.get() && !Options.AutoPlay)
      client.PostCommand(TQLPlayerClient::kCmPlay);
  }
  client.FocusTopView();
  CommandLineRun = true;
  // A "/play /close" run whose file did not open ends at its first idle moment.
  QTimer::singleShot(0, this, &TQLPlayerApp::OnIdle);
}

void TQLPlayerApp::PlayStateChanged() {
  if (Manager->PortsAreOpen()) {
    if (!IdleTimer.isActive()) IdleTimer.start();
  } else {
    IdleTimer.stop();
    QTimer::singleShot(0, this, &TQLPlayerApp::OnIdle);
  }
}

void TQLPlayerApp::OnIdle() {
  if (!MainFrame) return;
  const bool busy = Manager->PortsAreOpen() || MainFrame->Client().PlayPending();
  if (Manager->PortsAreOpen()) MainFrame->UpdatePlayDisplay();
  if (CloseAfterPlay && !busy) MainFrame->close();
}

void TQLPlayerApp::AddToHistory(const std::string& path, const std::string& title) {
  History.Add(path, title);
}

void TQLPlayerApp::SetCaption(const std::optional<std::string>& path) {
  DocumentTitle = "Untitled";
  if (path) DocumentTitle = std::filesystem::path(*path).stem().string();
  if (CaptionWindow)
    CaptionWindow->setWindowTitle(QString::fromStdString(DocumentTitle + " - QLPlayer"));
}

}  // namespace ql
