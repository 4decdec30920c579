#pragma once

#include <tinyxml2.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace ql::musicxml {

// tinyxml2's printer, its text handed on in pieces as it is written instead of held whole,
// with no document built first. Each element of a measure is a line of its own, not
// indented, which would make a large score's file half as large again (xmllint --format
// shows it indented). Numbers are formatted without printf, which a score asks for at every
// note.
class TXmlPrinter final : public tinyxml2::XMLPrinter {
 public:
  // Takes each piece; false stops the writing's output (the rest is dropped).
  using TSink = std::function<bool(const char*, std::size_t)>;
  explicit TXmlPrinter(TSink sink);

  // An element of a note or direction, or deeper, goes on its parent's line.
  void OpenElement(const char* name, bool compactMode = false);
  void CloseElement(bool compactMode = false) override;
  using XMLPrinter::PushAttribute;
  using XMLPrinter::PushText;
  void PushAttribute(const char* name, int value);
  // An element holding only text (the name is the format's): the same as opening it,
  // pushing the text and closing it, in one piece when the text needs no escaping, as the
  // numbers and words of the format and most song text do. A note is mostly such elements.
  void PushTextElement(const char* name, const char* text);
  void PushNumberElement(const char* name, int value);

  // Hands on what is left; false when the sink failed at any point.
  bool Finish();

 protected:
  void PrintSpace(int) override {}
  void Write(const char* data, std::size_t size) override;
  void Putc(char ch) override;
  void Print(const char* format, ...) override;

 private:
  // Small enough to stay a fraction of even a short score's model, large enough that a
  // file gets few writes.
  static constexpr std::size_t kPiece = 8192;
  // The depth of a measure's children (score-partwise, part, measure, note): each starts a
  // line, and what they hold stays on it.
  static constexpr int kLineDepth = 3;
  void Pass();
  TSink Sink;
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;
  int Depth = 0;
  bool Good = true;
};

}  // namespace ql::musicxml
