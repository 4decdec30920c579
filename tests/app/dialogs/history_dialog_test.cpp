/*
 * Drives the history dialog through its widgets, found by object name or button text, and checks
 * the rows it shows and the history index it reports. The tests build the dialog themselves and
 * read or click it directly, except the one for RunHistoryDialog, which has to arrange its clicks
 * before the call. The callback passed in does nothing except where clears are counted.
 */
#include "app/dialogs/history_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "modal_driver.h"

namespace ql {
namespace {

// The label must match exactly; the result is null when no button carries it.
QPushButton* Button(QWidget* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// Gathers all columns so that one comparison covers the whole row. The row must exist, so the
// tests assert the row count first.
QStringList Row(QTreeWidget* list, int row) {
  QStringList texts;
  for (int column = 0; column < list->columnCount(); ++column)
    texts << list->topLevelItem(row)->text(column);
  return texts;
}

TEST(HistoryDialog, EmptyHistoryRefusesOkAndCancelCloses) {
  THistoryListDlg dialog(nullptr, {}, [] {});
  dialog.show();
  auto* list = dialog.findChild<QTreeWidget*>("history");
  EXPECT_EQ(list->topLevelItemCount(), 0);

  // With no row to choose, OK keeps the dialog open, leaves the index at -1 and puts the focus in
  // the list.
  Button(&dialog, "OK")->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.ChosenIndex(), -1);
  EXPECT_EQ(dialog.focusWidget(), list);

  Button(&dialog, "Cancel")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(HistoryDialog, ShowsNameTitleAndFolderInHistoryOrder) {
  const std::vector<THistoryListEntry> history = {
      {"/home/ann/My Songs/Morning Hymn.qlc", "A Hymn for the Morning"},
      {"/tmp/etude.mid", "Etude"},
      {"bare.qlc", "No folder"},
      {"", "an empty name ends the list"},
      {"/after/the/end.qlc", "never shown"},
  };
  THistoryListDlg dialog(nullptr, history, [] {});
  auto* list = dialog.findChild<QTreeWidget*>("history");

  EXPECT_EQ(list->headerItem()->text(0), "Filename");
  EXPECT_EQ(list->headerItem()->text(1), "Song Title");
  EXPECT_EQ(list->headerItem()->text(2), "Location");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  // The name loses its folder and extension, and the folder keeps its closing slash. A name
  // without a folder leaves the last column empty.
  EXPECT_EQ(Row(list, 0),
            QStringList({"Morning Hymn", "A Hymn for the Morning", "/home/ann/My Songs/"}));
  EXPECT_EQ(Row(list, 1), QStringList({"etude", "Etude", "/tmp/"}));
  EXPECT_EQ(Row(list, 2), QStringList({"bare", "No folder", ""}));

  // Each column holds its widest text whole, and none is narrower than it started.
  const QFontMetrics metrics = list->fontMetrics();
  EXPECT_GE(list->columnWidth(1), metrics.horizontalAdvance("A Hymn for the Morning"));
  EXPECT_GE(list->columnWidth(2), metrics.horizontalAdvance("/home/ann/My Songs/"));
  for (int column = 0; column < 3; ++column) EXPECT_GE(list->columnWidth(column), 100);
}

TEST(HistoryDialog, OkAndDoubleClickGiveTheRowsHistoryIndex) {
  const std::vector<THistoryListEntry> history = {{"/a/one.qlc", "One"}, {"/a/two.qlc", "Two"}};
  {
    THistoryListDlg dialog(nullptr, history, [] {});
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>("history");
    // The second row is used so that an index merely defaulting to 0 would fail.
    list->topLevelItem(1)->setSelected(true);
    Button(&dialog, "OK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenIndex(), 1);
  }
  {
    THistoryListDlg dialog(nullptr, history, [] {});
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>("history");
    // The row's rectangle is used for mouse positions, so the window has to be up before it is
    // asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // The click goes first, as it does when a user double-clicks. Both go to the viewport, whose
    // coordinates visualItemRect uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenIndex(), 0);
  }
}

TEST(HistoryDialog, ClearSavesAtOnceSoCancelKeepsItEmpty) {
  int clears = 0;
  // Arranged beforehand, since the dialog runs inside RunHistoryDialog and the test gets control
  // back only after Cancel.
  test::WhenModal<THistoryListDlg>([](THistoryListDlg* dialog) {
    dialog->findChild<QPushButton*>("clear")->click();
    EXPECT_EQ(dialog->findChild<QTreeWidget*>("history")->topLevelItemCount(), 0);
    Button(dialog, "Cancel")->click();
  });
  const int chosen = RunHistoryDialog(nullptr, {{"/a/one.qlc", "One"}}, [&] { ++clears; });
  // Cancel reports no choice, yet the callback has already run once.
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(clears, 1);
}

TEST(HistoryDialog, OddEntriesShowAsPlainText) {
  const std::vector<THistoryListEntry> history = {
      {"/gone/for/good.qlc", "<b>Bold</b>\ttab\x01"},  // markup and controls
      {"/x/caf\xe9.qlc", "Caf\xe9"},                   // Windows-1252, not UTF-8
      {"/x/" + std::string(300, 'n') + ".qlc", "long"},
  };
  THistoryListDlg dialog(nullptr, history, [] {});
  auto* list = dialog.findChild<QTreeWidget*>("history");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  // The tags stay as literal characters, while the tab and the 0x01 byte each become one space.
  EXPECT_EQ(list->topLevelItem(0)->text(1), "<b>Bold</b> tab ");
  // Byte 0xE9 is é in Windows-1252 but no complete character in UTF-8, so the expected text proves
  // which decoding was used.
  EXPECT_EQ(Row(list, 1), QStringList({"café", "Café", "/x/"}));
  // The long name is kept whole in the item, not cut to fit the column.
  EXPECT_EQ(list->topLevelItem(2)->text(0).size(), 300);
  // A file that is gone stays listed, marked as such.
  EXPECT_TRUE(list->topLevelItem(0)->toolTip(0).endsWith("(no longer there)"));
}

}  // namespace
}  // namespace ql
