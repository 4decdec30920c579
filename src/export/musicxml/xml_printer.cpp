/*
 * Prints XML through tinyxml2's XMLPrinter, but gathers the output in one fixed buffer and hands
 * it to a sink piece by piece. Write, Putc and Print fill the buffer and Pass empties it; short
 * plain text elements are copied straight in. Finish must come last, as it passes on the remainder
 * and tells whether the sink accepted everything.
 */
#include "export/musicxml/xml_printer.h"

#include <array>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace ql::musicxml {

namespace {

struct TNumberText {
  char Text[16];
  explicit TNumberText(int value) {
    // to_chars writes no terminator, so the last byte is held back for it.
    const auto end = std::to_chars(Text, Text + sizeof Text - 1, value).ptr;
    *end = '\0';
  }
};

// Characters that text holds as they are: printable ASCII but for the markup and quotes.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  // Zero stays false, so a scan over this table also stops at the end of the string.
  for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (const char c : {'<', '>', '&', '"', '\''}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

}  // namespace

TXmlPrinter::TXmlPrinter(TSink sink)
    : XMLPrinter(nullptr, false), Sink(std::move(sink)), Buffer(new char[kPiece]) {}

void TXmlPrinter::OpenElement(const char* name, bool compactMode) {
  XMLPrinter::OpenElement(name, compactMode || Depth > kLineDepth);
  ++Depth;
}

void TXmlPrinter::CloseElement(bool compactMode) {
  --Depth;
  // Depth is now what it was when the element opened. An element at kLineDepth starts a line of
  // its own, but its children and end tag stay on that line.
  XMLPrinter::CloseElement(compactMode || Depth >= kLineDepth);
}

void TXmlPrinter::PushAttribute(const char* name, int value) {
  XMLPrinter::PushAttribute(name, TNumberText(value).Text);
}

void TXmlPrinter::PushTextElement(const char* name, const char* text) {
  const std::size_t nameSize = std::strlen(name);
  std::size_t textSize = 0;
  while (kPlain[static_cast<unsigned char>(text[textSize])]) ++textSize;
  // The 5 counts the marks of both tags: beats holding 4 takes 2 * 5 + 1 + 5 = 16 bytes.
  const std::size_t size = 2 * nameSize + textSize + 5;
  // A scan that stopped early met a character that is not plain, which the base class must handle.
  if (text[textSize] || size > kPiece) {
    OpenElement(name, true);
    XMLPrinter::PushText(text);
    CloseElement(true);
    return;
  }
  // The parent's start tag may still lack its closing mark. Writing it can use buffer space, so it
  // comes before the room is measured.
  SealElementIfJustOpened();
  if (size > kPiece - Used) Pass();
  char* at = Buffer.get() + Used;
  const auto put = [&at](const char* from, std::size_t count) {
    std::memcpy(at, from, count);
    at += count;
  };
  *at++ = '<';
  put(name, nameSize);
  *at++ = '>';
  put(text, textSize);
  *at++ = '<';
  *at++ = '/';
  put(name, nameSize);
  *at++ = '>';
  Used += size;
}

void TXmlPrinter::PushNumberElement(const char* name, int value) {
  PushTextElement(name, TNumberText(value).Text);
}

bool TXmlPrinter::Finish() {
  Pass();
  return Good;
}

void TXmlPrinter::Pass() {
  // After a refusal the sink is not called again, yet Used still returns to zero so that later
  // writes have room.
  if (Good && Used > 0) Good = Sink(Buffer.get(), Used);
  Used = 0;
}

void TXmlPrinter::Write(const char* data, std::size_t size) {
  if (size > kPiece - Used) {
    // What is already buffered goes first, which keeps the output in order.
    Pass();
    if (size >= kPiece) {  // a long text goes on as it is
      if (Good) Good = Sink(data, size);
      return;
    }
  }
  std::memcpy(Buffer.get() + Used, data, size);
  Used += size;
}

void TXmlPrinter::Putc(char ch) {
  if (Used == kPiece) Pass();
  Buffer[Used++] = ch;
}

void TXmlPrinter::Print(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The first formatting uses up args, so a second one needs its own copy.
  va_copy(again, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
    Write(small, static_cast<std::size_t>(length));
  } else if (length >= 0) {
    // The extra byte is for the terminator, which is not written out.
    std::string large(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, again);
    Write(large.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
}

}  // namespace ql::musicxml
