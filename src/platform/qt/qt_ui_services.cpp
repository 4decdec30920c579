#include "platform/qt/qt_ui_services.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ql {

// One status line, one progress bar and Cancel, which asks before it cancels. The task
// keeps the window alive by asking whether it was cancelled, which handles what is
// waiting first.
class TQtUiServices::TLongTaskDialog : public QDialog {
 public:
  TLongTaskDialog(QWidget* owner, const QString& title) : QDialog(owner) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Working") : title);
    // Modal while shown: the owner takes no input, yet everything keeps painting as the
    // task hands events on. (Disabling the owner would disable this child window too.)
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    Status = new QLabel(QStringLiteral("Initializing..."), this);
    Status->setTextFormat(Qt::PlainText);
    Status->setMinimumWidth(320);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 100);
    Bar->setAccessibleName(QStringLiteral("Total Progress"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setDefault(true);
    layout->addWidget(Status);
    layout->addWidget(Bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, [this] { AskCancel(); });
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->geometry().center() - rect().center());
    show();
  }
  void reject() override { AskCancel(); }  // Esc and the close box ask as Cancel does

  void AskCancel() {
    if (Cancelled || Asking) return;  // the question is open already, or was answered yes
    Asking = true;
    Cancelled = QMessageBox::question(this, QStringLiteral("Cancel Confirmation"),
                                      QStringLiteral("Are you sure?")) == QMessageBox::Yes;
    Asking = false;
    activateWindow();
  }

  QLabel* Status;
  QProgressBar* Bar;
  bool Cancelled = false;
  bool Asking = false;
};

TQtUiServices::TQtUiServices() = default;
TQtUiServices::~TQtUiServices() = default;

void TQtUiServices::BeginWaitCursor() {
  if (WaitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TQtUiServices::EndWaitCursor() {
  if (WaitDepth == 0) return;
  if (--WaitDepth == 0) QApplication::restoreOverrideCursor();
}

bool TQtUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                TMessageKind kind) {
  QMessageBox box(Owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (kind) {
    case TMessageKind::Plain:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case TMessageKind::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case TMessageKind::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case TMessageKind::Question:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  // A message is read with the normal cursor, whatever the program was doing.
  const int depth = WaitDepth;
  for (int i = 0; i < depth; ++i) QApplication::restoreOverrideCursor();
  const int answer = box.exec();
  for (int i = 0; i < depth; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
  return kind == TMessageKind::Question && answer == QMessageBox::Yes;
}

void TQtUiServices::BeginLongTask(const std::string& title) {
  Task = std::make_unique<TLongTaskDialog>(Owner, QString::fromStdString(title));
}

void TQtUiServices::SetLongTaskText(const std::string& text) {
  if (Task) Task->Status->setText(QString::fromStdString(text));
}

void TQtUiServices::SetLongTaskProgress(int percent) {
  if (Task) Task->Bar->setValue(std::clamp(percent, 0, 100));
}

bool TQtUiServices::LongTaskCancelled() {
  if (!Task) return false;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return Task && Task->Cancelled;
}

void TQtUiServices::EndLongTask() {
  Task.reset();
}

QWidget* TQtUiServices::LongTaskWindow() const {
  return Task.get();
}

}  // namespace ql
