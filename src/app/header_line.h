#pragma once

#include <QLabel>

namespace ql {

// One of the song's header lines. It keeps its text and font as set, and draws the text
// smaller, then cut with an ellipsis, when the line is too narrow for it, so that a long
// title shows its start rather than losing both ends. The whole text is then its tool tip.
class THeaderLine : public QLabel {
 public:
  explicit THeaderLine(QWidget* parent);

  void SetText(const QString& text);
  // What is drawn: the font and the text as they fit the line now.
  QFont ShownFont() const { return Shown; }
  QString ShownText() const { return ShownLine; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Fit();

  QFont Shown;
  QString ShownLine;
};

}  // namespace ql
