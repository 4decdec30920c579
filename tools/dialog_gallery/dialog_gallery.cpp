// dialog_gallery DIR: shows each dialog of the player with sample contents and saves what it
// draws as DIR/NAME.png. Run it under the desktop's platform (or xvfb-run) to see real fonts.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/dialogs/about_dialog.h"
#include "app/dialogs/history_dialog.h"
#include "app/dialogs/long_task_dialog.h"
#include "app/dialogs/options_dialog.h"
#include "app/dialogs/song_info_dialog.h"
#include "app/dialogs/toolbar_dialog.h"

namespace {

// Runs a nested event loop for the given time, so that pending show, layout and paint events are
// handled meanwhile; a plain sleep would hold them back.
void Wait(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Uses show() rather than exec(), which would block until someone closed the dialog. Returns false
// if the PNG could not be written, and hides the dialog either way, before the next one is shown.
bool Save(QWidget& dialog, const QDir& dir, const char* name) {
  dialog.show();
  Wait(300);  // shown, laid out and painted
  const QString path = dir.filePath(QString(name) + ".png");
  const bool saved = dialog.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  dialog.hide();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  // Built before argc is tested because Qt takes its own options out of argv: "-platform offscreen
  // DIR" leaves argc at 2. It must also outlive the dialogs below, which are destroyed in reverse
  // order.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_gallery DIR\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  // Makes the directory itself with any missing parents, and succeeds if it already exists.
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "dialog_gallery: cannot make %s\n", argv[1]);
    return 1;
  }
  using namespace ql;
  // Collects the results with &=, which does not short-circuit, so one failed save still lets the
  // later dialogs be written.
  bool ok = true;

  TSongInfoDlg info(nullptr, {"Morning Hymn", "words and music by Ann Example",
                              "\xa9 2026 Quillor Software", "All rights reserved.",
                              "A hymn for choir and organ.\r\n\r\nThe organ doubles the voices "
                              "in the first verse and plays alone between the verses.\r\n"});
  ok &= Save(info, dir, "song-information");

  TOptionsDlg options(
      nullptr, {true, false, false, "", "", ""},
      {"MIDI Mapper", "Built-in Synth (FluidSynth)", "Midi Through:Midi Through Port-0"});
  ok &= Save(options, dir, "options");

  // Makes the first history path depend on where the tool is started; the others are fixed.
  const std::string here = QDir::currentPath().toStdString();
  THistoryListDlg history(nullptr,
                          {{here + "/examples/old-hundredth.qlc", "Old Hundredth"},
                           {"/home/ann/My Songs/Evening Canon.qlc", "Evening Canon"},
                           {"/home/ann/Music/midi/the-album.mid", "the-album"},
                           {"/gone/for/good.qlc", "A song that was deleted"}},
                          [] {});
  ok &= Save(history, dir, "file-history");

  TToolbarDlg toolbars(nullptr, {{"Tools", true}});
  ok &= Save(toolbars, dir, "toolbar-list");

  TAboutDlg about(nullptr);
  ok &= Save(about, dir, "about");

  TLongTaskDlg working(nullptr);
  // Status and progress are set before Save, which grabs the dialog just once.
  working.SetStatusText("Converting MIDI data to notation");
  working.SetProgress(40);
  ok &= Save(working, dir, "working");

  QMessageBox question(QMessageBox::Question, "Cancel Confirmation", "Are you sure?",
                       QMessageBox::Yes | QMessageBox::No);
  ok &= Save(question, dir, "cancel-confirmation");
  return ok ? 0 : 1;
}
