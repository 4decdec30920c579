/*
 * Turns raw bytes into text fit for a widget by decoding them to Unicode and then replacing
 * control characters with spaces. Two of the entry points share one decoding step and differ in
 * whether line breaks and tabs survive; the third tries UTF-8 first.
 */
#include "app/dialogs/display_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <string>

#include "platform/text_encoding.h"

namespace ql {

namespace {

bool IsControl(QChar c) {
  return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

QString FromSong(std::string_view text, size_t limit) {
  text = text.substr(0, std::min(text.size(), limit));
  // Without a NUL, find gives npos and min keeps the whole text.
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  return QString::fromStdString(TextToUtf8(text));
}

QString OneLine(QString text) {
  for (QChar& c : text)
    if (IsControl(c)) c = u' ';
  return text;
}

}  // namespace

QString SongLineForDisplay(std::string_view text, size_t limit) {
  return OneLine(FromSong(text, limit));
}

QString SongTextForDisplay(std::string_view text, size_t limit) {
  QString lines = FromSong(text, limit);
  // Pairs go first; otherwise the next step would turn each CRLF into two line breaks.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(u'\r', u'\n');
  for (QChar& c : lines)
    if (IsControl(c) && c != u'\n' && c != u'\t') c = u' ';
  return lines;
}

QString StoredLineForDisplay(std::string_view text) {
  // Stateless makes a sequence cut off at the end count as an error, so a lone 0xE9 falls back to
  // Windows-1252 and shows as é.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) decoded = QString::fromStdString(Windows1252ToUtf8(text));
  return OneLine(decoded);
}

}  // namespace ql
