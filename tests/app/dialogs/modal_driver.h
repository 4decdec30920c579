#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ql::test {

// Runs `act` on the next modal window of type T once it is up; for dialogs run with exec(),
// whose loop the test cannot otherwise reach. Gives up after about a minute: a file dialog
// on a loaded machine can take seconds to come up.
template <typename T>
void WhenModal(std::function<void(T*)> act, int triesLeft = 6000) {
  QTimer::singleShot(10, [act = std::move(act), triesLeft] {
    if (auto* window = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      act(window);
    } else if (triesLeft > 0) {
      WhenModal<T>(std::move(act), triesLeft - 1);
    }
  });
}

// Answers the next message box with `button` and reports its caption and text.
inline void AnswerMessageBox(QMessageBox::StandardButton button, QString* caption = nullptr,
                             QString* text = nullptr) {
  WhenModal<QMessageBox>([=](QMessageBox* box) {
    if (caption) *caption = box->windowTitle();
    if (text) *text = box->text();
    box->button(button)->click();
  });
}

}  // namespace ql::test
