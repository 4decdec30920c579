#include "app/dialogs/player_dialog.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include "app/dialogs/help.h"

namespace ql {

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2);
}

TPlayerDialog::TPlayerDialog(QWidget* owner, const QString& caption) : QDialog(owner) {
  setWindowTitle(caption);
  // No "What's This?" button: help is the whole page, reached by F1 or a right click.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::WidgetWithChildrenShortcut);
  connect(help, &QShortcut::activated, this, [this] { ShowHelp(this); });
}

void TPlayerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) CentreOnScreen(this);
}

void TPlayerDialog::contextMenuEvent(QContextMenuEvent* event) {
  // Fields with a menu of their own (copying from a read-only field) keep it; a right
  // click anywhere else in the dialog asks for help.
  event->accept();
  ShowHelp(this);
}

}  // namespace ql
