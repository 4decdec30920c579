#include "app/dialogs/long_task_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "modal_driver.h"

namespace ql {
namespace {

// A task of `steps` steps that checks for cancellation after each, as the conversion does,
// with a click on Cancel arranged a few milliseconds in. Returns the steps done.
int RunTask(TLongTaskDlg& dialog, int steps) {
  QTimer::singleShot(5, [&] { dialog.findChild<QPushButton*>("cancel")->click(); });
  for (int step = 0; step < steps; ++step) {
    dialog.SetProgress(step * 100 / steps);
    QTest::qWait(1);
    if (dialog.Cancelled()) return step;
  }
  return steps;
}

TEST(LongTaskDialog, ShowsStatusAndProgress) {
  QWidget owner;
  TLongTaskDlg dialog(&owner);
  EXPECT_EQ(dialog.windowTitle(), "Working");
  EXPECT_EQ(dialog.findChild<QLabel*>("status")->text(), "Initializing...");
  dialog.SetStatusText("Converting MIDI data to notation");
  dialog.SetProgress(140);
  EXPECT_EQ(dialog.findChild<QLabel*>("status")->text(), "Converting MIDI data to notation");
  EXPECT_EQ(dialog.findChild<QProgressBar*>("progress")->value(), 100);
}

TEST(LongTaskDialog, NoToTheQuestionLetsTheTaskGoOn) {
  QWidget owner;
  owner.show();
  TLongTaskDlg dialog(&owner);
  dialog.show();
  QString caption, text;
  test::AnswerMessageBox(QMessageBox::No, &caption, &text);
  EXPECT_EQ(RunTask(dialog, 60), 60);
  EXPECT_EQ(caption, "Cancel Confirmation");
  EXPECT_EQ(text, "Are you sure?");
  EXPECT_FALSE(dialog.Cancelled());
  EXPECT_TRUE(dialog.isVisible());
}

TEST(LongTaskDialog, YesStopsTheTaskAtItsNextCheckAndIsNotAskedAgain) {
  QWidget owner;
  owner.show();
  TLongTaskDlg dialog(&owner);
  dialog.show();
  test::AnswerMessageBox(QMessageBox::Yes);
  EXPECT_LT(RunTask(dialog, 5000), 5000);
  EXPECT_TRUE(dialog.Cancelled());

  bool askedAgain = false;
  test::WhenModal<QMessageBox>(
      [&](QMessageBox* box) {
        askedAgain = true;
        box->button(QMessageBox::No)->click();
      },
      20);
  dialog.reject();
  QTest::qWait(300);
  EXPECT_FALSE(askedAgain);
  EXPECT_TRUE(dialog.Cancelled());
  EXPECT_TRUE(dialog.isVisible());  // it goes with the task, not with the answer
}

TEST(CurrentLongTask, OneAtATimeAndNothingWithoutOne) {
  TCurrentLongTask task;
  EXPECT_FALSE(task.Cancelled());
  task.SetProgress(50);  // no task: nothing to show, and no crash

  QWidget owner;
  owner.show();
  task.Begin(&owner, "Working");
  QPointer<TLongTaskDlg> first = task.Dialog();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  task.Begin(&owner, "Working");
  EXPECT_FALSE(first);  // the earlier one ended
  task.SetStatusText("Converting MIDI data to notation");
  EXPECT_EQ(task.Dialog()->findChild<QLabel*>("status")->text(),
            "Converting MIDI data to notation");
  task.End();
  EXPECT_EQ(task.Dialog(), nullptr);
  EXPECT_FALSE(task.Cancelled());
}

}  // namespace
}  // namespace ql
