#pragma once

#include <QDialog>

class QShowEvent;
class QContextMenuEvent;

namespace ql {

// Puts a window in the middle of the screen it is on, keeping its size.
void CentreOnScreen(QWidget* window);

// What every modal dialog of the player shares: it opens centred on the screen, and F1 or a
// right click on it opens the help page.
class TPlayerDialog : public QDialog {
 public:
  TPlayerDialog(QWidget* owner, const QString& caption);

 protected:
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace ql
