/*
 * Starts the player: answers the help and version options, checks for the music font, then runs
 * the main window until it closes or a signal arrives. The settings get their identity before the
 * application object reads its options from them, and the options are written back once the event
 * loop has ended.
 */
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/player_app.h"
#include "app/player_frame.h"
#include "app/quit_on_signal.h"
#include "app/settings/sys_info.h"
#include "display/music_fonts.h"
#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"

namespace {

// The font check's message: where the program looked, and how the font comes back.
QString FontErrorText() {
  QString text = QStringLiteral(
      "The QLC true-type font (qlcv15.ttf) cannot be found on the system.\n\n"
      "The program looked for it in:\n");
  for (const std::string& dir : ql::MusicFontSearchDirs())
    text += QStringLiteral("    %1/%2\n").arg(QString::fromStdString(dir), ql::kMusicFontFile);
  text += QStringLiteral(
      "\nThe font is made when the program is built and installed with it. Build the "
      "program again (cmake --build), or install it again (cmake --install), to put the "
      "font back.");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ql::TCommandLine line = ql::ParseCommandLine(args);
  // Both answers come before QApplication is made, so they work without a display.
  if (line.ShowHelp) {
    std::fputs(ql::CommandLineUsage().c_str(), stdout);
    return 0;
  }
  if (line.ShowVersion) {
    std::printf("qlplayer %s\n", QL_VERSION);
    return 0;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QLPlayer"));
  QApplication::setApplicationVersion(QStringLiteral(QL_VERSION));
  ql::InstallQtDrawDevice();
  // This has to follow QApplication, which Qt needs for fonts and for the message box.
  if (!ql::RegisterMusicFont() || !ql::TMusicFonts::MusicFontInstalled()) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Font Error"), FontErrorText(),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 1;
  }
  ql::SysInfo().SetIdentity("Quillor Software", "qlplayer.ini");

  const QScreen* screen = QGuiApplication::primaryScreen();
  // Both outlive the block below, whose end destroys the signal handler first and then the
  // application object, while QApplication still exists.
  int result = 0;
  int endedBy = 0;
  {
    ql::TQLPlayerApp app(line, screen ? screen->geometry().height() : 768);
    app.StartInstance();
    // A signal ends the program as closing the window does, with no note left sounding; the
    // exit status still tells the parent which signal it was.
    const ql::TQuitOnSignal quit([&app, &endedBy](int signal) {
      // Only the first signal counts; a later one neither closes again nor changes the exit
      // status.
      if (endedBy != 0) return;
      endedBy = signal;
      app.Frame().close();
      QCoreApplication::exit(0);  // a dialog's loop ends too
    });
    app.Frame().show();
    result = QApplication::exec();
    app.EndInstance();
  }
  // Signal 15, for example, gives 143, as a shell reports it.
  return endedBy != 0 ? 128 + endedBy : result;
}
