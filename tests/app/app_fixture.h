#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/player_app.h"
#include "app/player_client.h"
#include "app/player_frame.h"
#include "app/settings/sys_info.h"
#include "app_test_support.h"

namespace ql::test {

// Answers every message box the program shows, and remembers caption and text.
class TMessageCatcher : public QObject {
 public:
  struct Message {
    std::string Caption;
    std::string Text;
  };

  TMessageCatcher() {
    Timer.setInterval(5);
    connect(&Timer, &QTimer::timeout, this, [this] { Answer(); });
    Timer.start();
  }

  bool AnswerYes = true;
  std::vector<Message> Messages;

  bool Saw(const std::string& caption) const {
    for (const Message& m : Messages)
      if (m.Caption == caption) return true;
    return false;
  }

 private:
  void Answer() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      Messages.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      QAbstractButton* no = box->button(QMessageBox::No);
      if (yes && no)
        (AnswerYes ? yes : no)->click();
      else
        box->accept();
    }
  }

  QTimer Timer;
};

// Handles events until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The whole program in the test's process: settings in a private home, the engine's
// capture device as the MIDI mapper.
class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    Capture = Home.Temp().File("capture.txt");
    setenv("QLMID_MAPPER", "Capture", 1);
    setenv("QLMID_CAPTURE", Capture.c_str(), 1);
    // The engine's "someone plays" lock lives here: tests running side by side, or
    // anyone else's player, do not stop this test's song.
    setenv("XDG_RUNTIME_DIR", Home.Temp().path().c_str(), 1);
    SysInfo().SetIdentity("Quillor Software", "qlplayer.ini");
    SysInfo().ClearStatus();  // one process runs many programs here
  }
  void TearDown() override {
    if (App) App->Frame().close();
    App.reset();
    QCoreApplication::processEvents();
  }

  void Start(const std::vector<std::string>& args = {}) {
    App = std::make_unique<TQLPlayerApp>(ParseCommandLine(args), 768);
    App->StartInstance();
    App->Frame().show();
    // "QLINIT" runs once the window exists.
    WaitUntil([&] { return App->CommandLineDone(); });
  }

  TQLPlayerClient& Client() { return App->Frame().Client(); }
  std::string File(const std::string& name) const { return Home.Temp().File(name); }

  TConfigHome Home;
  std::string Capture;
  TMessageCatcher Messages;
  std::unique_ptr<TQLPlayerApp> App;
};

}  // namespace ql::test
