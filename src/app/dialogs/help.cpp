/*
 * Finds the help page and shows it in one window that is kept between calls. ShowHelp hands the
 * result of HelpFilePath to ShowHelpFile, which tests the page, takes the window from
 * HelpWindowFor and loads the page into it. An empty path ends in the message box there, so a
 * failed search needs no handling of its own.
 */
#include "app/dialogs/help.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "display/qt/music_font_files.h"

namespace ql {

namespace {

// Turns null by itself when the window is deleted, be it on closing, with its owner or in
// HelpWindowFor.
QPointer<QTextBrowser> g_help_window;

QTextBrowser* HelpWindowFor(QWidget* asking) {
  QWidget* owner = asking ? asking->window() : nullptr;
  // A window left from another owner is replaced, not moved; the delete nulls the pointer, so the
  // next test builds a new one.
  if (g_help_window && g_help_window->parentWidget() != owner) delete g_help_window;
  if (!g_help_window) {
    g_help_window = new QTextBrowser(owner);
    // Without this flag a widget with a parent is drawn inside that parent.
    g_help_window->setWindowFlag(Qt::Window);
    g_help_window->setAttribute(Qt::WA_DeleteOnClose);
    g_help_window->setObjectName("help");
    g_help_window->setOpenExternalLinks(true);
    g_help_window->resize(760, 680);
  }
  return g_help_window;
}

}  // namespace

std::string HelpFilePath() {
  // The help page is installed beside the music font, in the program's data directory.
  for (const std::string& dir : MusicFontSearchDirs()) {
    const std::string path = dir + "/" + kHelpFileName;
    if (QFileInfo(QString::fromStdString(path)).isFile()) return path;
  }
  return {};
}

QTextBrowser* ShowHelpFile(QWidget* asking, const std::string& path) {
  const QFileInfo page(QString::fromStdString(path));
  if (path.empty() || !page.isFile() || !page.isReadable()) {
    QMessageBox box(QMessageBox::Information, "Help",
                    "The help page cannot be found. It is installed with the program as "
                    "share/qlplayer/help/qlplayer.html; installing the program again puts it "
                    "back.",
                    QMessageBox::Ok, asking);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return nullptr;
  }
  QTextBrowser* window = HelpWindowFor(asking);
  window->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
  window->setWindowTitle("QLPlayer Help");
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

void ShowHelp(QWidget* asking) {
  ShowHelpFile(asking, HelpFilePath());
}

}  // namespace ql
