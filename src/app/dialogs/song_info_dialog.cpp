#include "app/dialogs/song_info_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "app/dialogs/display_text.h"
#include "notation/score.h"

namespace ql {

namespace {

// Each field holds at most what its block in the song file holds, less the final NUL.
constexpr size_t kTitleChars = sizeof(TMusicScore::Title) - 1;
constexpr size_t kAuthorChars = sizeof(TMusicScore::Author) - 1;
constexpr size_t kCopyrightChars = sizeof(TMusicScore::Copyright1) - 1;
constexpr size_t kCommentsChars = sizeof(TMusicScore::Comments) - 1;

QLineEdit* LineField(const char* name, const std::string& text, size_t limit) {
  auto* field = new QLineEdit(SongLineForDisplay(text, limit));
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setMaxLength(static_cast<int>(limit));
  field->setCursorPosition(0);
  return field;
}

QLabel* Label(const char* text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TSongInfoText SongInfoOf(const TMusicScore& score) {
  // A block filled to its last byte has no NUL; it ends with the block.
  const auto text = [](const auto& block) {
    return std::string(block, strnlen(block, sizeof block));
  };
  return {text(score.Title), text(score.Author), text(score.Copyright1), text(score.Copyright2),
          text(score.Comments)};
}

TSongInfoDlg::TSongInfoDlg(QWidget* owner, const TSongInfoText& info)
    : TPlayerDialog(owner, "Song Information") {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  QLineEdit* title = LineField("title", info.Title, kTitleChars);
  QLineEdit* author = LineField("author", info.Author, kAuthorChars);
  QLineEdit* copyright1 = LineField("copyright1", info.Copyright1, kCopyrightChars);
  QLineEdit* copyright2 = LineField("copyright2", info.Copyright2, kCopyrightChars);
  auto* comments = new QPlainTextEdit(SongTextForDisplay(info.Comments, kCommentsChars));
  comments->setObjectName("comments");
  comments->setReadOnly(true);
  comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  comments->setTabChangesFocus(true);
  // Wide enough for the longest line shown (at least a title's worth), within the screen;
  // a longer line scrolls in its field. About eight comment lines.
  const QFontMetrics metrics = fontMetrics();
  int width = metrics.averageCharWidth() * 64;
  for (const QLineEdit* field : {title, author, copyright1, copyright2})
    width =
        std::max(width, metrics.horizontalAdvance(field->text()) + 4 * metrics.averageCharWidth());
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) width = std::min(width, screen->availableGeometry().width() * 3 / 5);
  title->setMinimumWidth(width);
  comments->setMinimumHeight(metrics.lineSpacing() * 8);

  auto* group = new QGroupBox;
  auto* form = new QFormLayout(group);
  form->addRow(Label("&Title:", title), title);
  form->addRow(Label("&Author:", author), author);
  form->addRow(Label("Copyright Notice &1", copyright1), copyright1);
  form->addRow(Label("Copyright Notice &2", copyright2), copyright2);
  form->addRow(Label("&Comments", comments));
  form->addRow(comments);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);

  // The order of the dialog's controls: OK first, so that Enter closes it at once.
  setTabOrder(ok, title);
  setTabOrder(title, author);
  setTabOrder(author, copyright1);
  setTabOrder(copyright1, copyright2);
  setTabOrder(copyright2, comments);
  ok->setFocus();
}

}  // namespace ql
