/*
 * Checks that the help page is found and shown in a text browser, that a missing page gives a
 * message box and no window, and that both F1 and a right click open help from a dialog.
 */
#include "app/dialogs/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTextBrowser>

#include "app/dialogs/options_dialog.h"
#include "modal_driver.h"

namespace ql {
namespace {

TEST(Help, TheBuiltHelpPageIsFound) {
  const std::string path = HelpFilePath();
  ASSERT_FALSE(path.empty());
  QTextBrowser* window = ShowHelpFile(nullptr, path);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->toPlainText().contains("Troubleshooting sound"));
  window->close();
}

TEST(Help, AMissingPageIsSaidAndNothingElse) {
  QString caption, text;
  // Armed before the call, because the box has to be answered while ShowHelpFile is still running.
  test::AnswerMessageBox(QMessageBox::Ok, &caption, &text);
  EXPECT_EQ(ShowHelpFile(nullptr, "/nowhere/qlplayer.html"), nullptr);
  EXPECT_EQ(caption, "Help");
  EXPECT_TRUE(text.contains("cannot be found"));
}

TEST(Help, F1AndARightClickInADialogOpenIt) {
  for (const bool rightClick : {false, true}) {
    // Each round builds a new dialog, so the second cannot find the first one's help window.
    TOptionsDlg dialog(nullptr, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    if (rightClick) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                              dialog.mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(&dialog, &event);
    } else {
      QTest::keyClick(&dialog, Qt::Key_F1);
    }
    // The search covers only the dialog's own children, so this also proves the dialog is the
    // window's parent.
    auto* window = dialog.findChild<QTextBrowser*>("help");
    ASSERT_NE(window, nullptr) << (rightClick ? "right click" : "F1");
    EXPECT_TRUE(window->isVisible());
  }
}

}  // namespace
}  // namespace ql
