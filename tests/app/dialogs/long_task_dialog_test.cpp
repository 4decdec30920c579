#include "app/dialogs/long_task_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cstdint>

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

TEST(LongTaskDialog, TakesReportsAsAProgressReceiver) {
  QWidget owner;
  owner.show();
  TLongTaskDlg dialog(&owner);
  dialog.show();
  TProgressReceiver& receiver = dialog;
  const auto* bar = dialog.findChild<QProgressBar*>("progress");
  struct Case {
    uint64_t Done, Total;
    int Shown;
  };
  const Case cases[] = {
      {1, 3, 33},  {2, 3, 66},
      {3, 3, 100}, {9, 3, 100},                       // a reading past its estimate
      {5, 0, 100},                                    // no total: the bar stays
      {0, 10, 0},  {UINT64_MAX / 2, UINT64_MAX, 50},  // no overflow on the largest counts
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(receiver.Cancelled(c.Done, c.Total));
    EXPECT_EQ(bar->value(), c.Shown) << c.Done << " of " << c.Total;
  }
  test::AnswerMessageBox(QMessageBox::Yes);
  dialog.findChild<QPushButton*>("cancel")->click();
  EXPECT_TRUE(receiver.Cancelled(1, 2));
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
