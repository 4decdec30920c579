/*
 * Shows the remembered files as rows and reports the chosen one by its index in the history. The
 * rows are made once, in the constructor, in history order and without sorting, so a row's
 * position is its history index. OK and a double click both go through the overridden accept,
 * which stores that index before the dialog closes; clearing empties the list and then tells the
 * caller through the callback.
 */
#include "app/dialogs/history_dialog.h"

#include <QBrush>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/display_text.h"
#include "platform/base_name.h"

namespace ql {

namespace {

// The header labels and the texts of each row must match this count and keep the same order.
constexpr int kColumnCount = 3;
constexpr int kInitialColumnWidth = 100;

// The three columns of a path: the file name without its extension, and its folder with
// the trailing separator ("" for a bare file name).
struct TPathColumns {
  std::string Name;
  std::string Folder;
};

// Cuts the base name off the end of the path, then the last extension off the name:
// "/music/song.one.qlc" gives "song.one" and "/music/". A dot in first place is no extension, so
// ".song" stays whole.
TPathColumns SplitPath(const std::string& path) {
  std::string name = BaseName(path);
  const std::string folder = path.substr(0, path.size() - name.size());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return {name, folder};
}

}  // namespace

// The history is only read here and no reference to it is kept, so the callback may empty the
// caller's own vector while the dialog is open.
THistoryListDlg::THistoryListDlg(QWidget* owner, const std::vector<THistoryListEntry>& history,
                                 std::function<void()> clearHistory)
    : TPlayerDialog(owner, "File History"),
      List(new QTreeWidget),
      ClearHistory(std::move(clearHistory)) {
  List->setObjectName("history");
  List->setColumnCount(kColumnCount);
  List->setHeaderLabels({"Filename", "Song Title", "Location"});
  List->setRootIsDecorated(false);
  List->setItemsExpandable(false);
  List->setUniformRowHeights(true);
  List->setSortingEnabled(false);  // the row number is the history index
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setTextElideMode(Qt::ElideNone);
  List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  List->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  List->header()->setStretchLastSection(false);
  List->header()->setSectionsMovable(false);

  const QBrush gone = palette().brush(QPalette::Disabled, QPalette::Text);
  for (const THistoryListEntry& entry : history) {
    // Stopping, rather than skipping the entry, keeps row numbers equal to history indexes.
    if (entry.FileName.empty()) break;
    const TPathColumns columns = SplitPath(entry.FileName);
    auto* row = new QTreeWidgetItem(
        List, {StoredLineForDisplay(columns.Name), StoredLineForDisplay(entry.Title),
               StoredLineForDisplay(columns.Folder)});
    const QString path = StoredLineForDisplay(entry.FileName);
    if (QFileInfo::exists(QString::fromStdString(entry.FileName))) {
      for (int column = 0; column < kColumnCount; ++column) row->setToolTip(column, path);
    } else {
      // Still listed, so the person sees what was there; opening it says why it fails.
      for (int column = 0; column < kColumnCount; ++column) {
        row->setForeground(column, gone);
        row->setToolTip(column, path + " (no longer there)");
      }
    }
  }

  // Every column as wide as its widest text and two average characters; never narrower
  // than it started.
  const QFontMetrics metrics = List->fontMetrics();
  // With an average character of 7 pixels the padding is 14: a widest text of 180 makes the column
  // 194, while one of 60 gives 74 and the column stays at 100. Only the rows are measured, not the
  // headers.
  const int padding = 2 * metrics.averageCharWidth();
  int total = 0;
  for (int column = 0; column < kColumnCount; ++column) {
    int width = kInitialColumnWidth;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
      width =
          std::max(width, metrics.horizontalAdvance(List->topLevelItem(i)->text(column)) + padding);
    List->setColumnWidth(column, width);
    total += width;
  }

  auto* ok = new QPushButton("OK");
  auto* cancel = new QPushButton("Cancel");
  auto* clear = new QPushButton("C&lear");
  clear->setObjectName("clear");
  ok->setDefault(true);
  // This reaches the override below, which insists on a selected row; a connection straight to the
  // base class's accept by its own pointer type would still be virtual, so every way of accepting
  // passes that check.
  connect(ok, &QPushButton::clicked, this, &THistoryListDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(clear, &QPushButton::clicked, this, &THistoryListDlg::Clear);
  connect(List, &QTreeWidget::itemDoubleClicked, this, &THistoryListDlg::accept);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  buttons->addWidget(clear);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(List, 1);
  layout->addLayout(buttons);

  // Wide enough for every column where the screen allows; the list scrolls for the rest.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Four fifths of the usable screen width, so 1536 on a screen of 1920; the multiplication comes
  // first to keep the integer division from losing the fraction.
  const int widest = screen ? screen->availableGeometry().width() * 4 / 5 : 1000;
  List->setMinimumWidth(std::min(total + 4 * List->frameWidth() + 24, widest));
  List->setMinimumHeight(metrics.lineSpacing() * 12);
  List->setFocus();
}

// Without a selected row the dialog stays open and the list gets the focus back, so an accepted
// dialog has a valid index.
void THistoryListDlg::accept() {
  const QList<QTreeWidgetItem*> selected = List->selectedItems();
  if (selected.isEmpty()) {
    List->setFocus();
    return;
  }
  Chosen = List->indexOfTopLevelItem(selected.front());
  QDialog::accept();
}

// Afterwards no row can be selected, so OK does nothing and the dialog is left by Cancel. The
// callback may be empty, hence the test.
void THistoryListDlg::Clear() {
  List->clear();
  if (ClearHistory) ClearHistory();
  List->setFocus();
}

int RunHistoryDialog(QWidget* owner, const std::vector<THistoryListEntry>& history,
                     std::function<void()> clearHistory) {
  THistoryListDlg dialog(owner, history, std::move(clearHistory));
  return dialog.exec() == QDialog::Accepted ? dialog.ChosenIndex() : -1;
}

}  // namespace ql
