/*
 * Text whose encoding is not known for sure becomes UTF-8 here, and UTF-8 is cut, measured and
 * cleaned for showing. One strict decoder settles whether text counts as UTF-8, so a single bad
 * byte makes the whole text Windows-1252; the same decoder drives the width count, which steps
 * over bad bytes instead. The two functions that clean text for display do not decode: they look
 * for control bytes and the two-byte C1 forms and pass other bytes through, malformed ones
 * included. No state is kept between calls.
 */
#include "platform/text_encoding.h"

#include <cstddef>
#include <cstdint>

namespace ql {

namespace {

// Code points of 0x80..0x9F. The five bytes the code page leaves undefined map to the
// C1 controls of the same value, as web browsers decode them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each branch puts the top bits in the lead byte and six bits in each byte after it: U+20AC gives
// E2 82 AC. The code point is not checked; the callers pass at most U+2122.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the UTF-8 character at text[at]; its length in bytes, 0 when it is not one
// (overlong forms, surrogates and code points beyond U+10FFFF are not).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& cp) {
  // Plain char may be signed, and a byte from 0x80 up would then compare as negative.
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  // The smallest code point that needs this many bytes; a smaller result is an overlong form, as
  // C0 80 is for 0.
  std::size_t length = 0;
  char32_t lowest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    lowest = 0x10000;
  } else {
    // A continuation byte (80 to BF) or F8 to FF cannot start a character.
    return 0;
  }
  // Has to come before the loop, which reads up to length - 1 bytes past the lead.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // By now cp is already written, so it means nothing to the caller when the answer is 0. ED A0
  // 80, for instance, gives D800 and is refused.
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Code points that take no column: blocks of combining marks, and also the zero width space
// (U+200B) and joiner (U+200D).
bool IsCombining(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200B || cp == 0x200D;
}

// The gaps are deliberate narrow spots: U+303F and the halfwidth forms from U+FF61 take one
// column.
bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  // Only a lower bound: each byte from 0x80 up grows to two or three.
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // Outside this range a byte is its own code point: E9 becomes U+00E9, while 80 is looked up
    // and becomes U+20AC.
    if (byte >= 0x80 && byte < 0xA0)
      AppendUtf8(out, kHighControls[byte - 0x80]);
    else
      AppendUtf8(out, byte);
  }
  return out;
}

bool IsUtf8Beyond7Bit(std::string_view text) {
  bool beyond = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(text, at, cp);
    // Empty and pure ASCII text end up false too, which costs nothing, as ASCII converts to
    // itself.
    if (length == 0) return false;
    beyond |= length > 1;
    at += length;
  }
  return beyond;
}

std::string TextToUtf8(std::string_view text) {
  return IsUtf8Beyond7Bit(text) ? std::string(text) : Windows1252ToUtf8(text);
}

std::string_view FitText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // The whole text is judged, not the part kept, since a cut could itself break the last
  // character. With 61 C3 A9 and maxBytes 2, text[2] is a continuation byte, so end moves back to
  // 1 and only the 61 stays. Reading text[end] is in range because the text is longer than
  // maxBytes.
  if (IsUtf8Beyond7Bit(text))
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

int DisplayWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t cp = 0;
    std::size_t length = DecodeUtf8(utf8, at, cp);
    if (length == 0) {
      length = 1;  // a stray byte shows as one replacement character
      cp = 0xFFFD;
    }
    at += length;
    width += IsCombining(cp) ? 0 : IsWide(cp) ? 2 : 1;
  }
  return width;
}

namespace {

// The control character at i, if any, and how many bytes it takes (U+0080 to U+009F take
// two in UTF-8).
std::size_t ControlBytes(std::string_view utf8, std::size_t i) {
  const auto byte = static_cast<unsigned char>(utf8[i]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && i + 1 < utf8.size()) {
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

bool SeparatesWords(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string DisplayLine(std::string_view utf8) {
  std::string line;
  line.reserve(utf8.size());
  bool gap = false;  // a line break or tab since the last character kept
  for (std::size_t i = 0; i < utf8.size();) {
    if (const std::size_t control = ControlBytes(utf8, i)) {
      // Other controls vanish without a gap: "a", 01, "b" gives "ab", but a CR LF between them
      // gives "a b". A C1 control is tested by its lead byte C2, so it leaves no gap either.
      gap |= SeparatesWords(utf8[i]);
      i += control;
      continue;
    }
    // No space is added at the start or next to a blank the text already has.
    if (gap && !line.empty() && line.back() != ' ' && utf8[i] != ' ') line += ' ';
    gap = false;
    line += utf8[i++];
  }
  const auto first = line.find_first_not_of(' ');
  // Past this point a character other than a blank exists, so the search from the end must find
  // one.
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string TerminalSafe(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string safe;
  safe.reserve(utf8.size());
  const auto escape = [&](unsigned code) {
    // Two digits are enough, as code is at most 0x9F: 1B shows as \x1b.
    safe += "\\x";
    safe += kHex[code >> 4];
    safe += kHex[code & 15];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) {
      escape(byte);
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // The increment takes the second byte along with its C2, so C2 9B shows as the single \x9b.
      escape(static_cast<unsigned char>(utf8[++i]));  // U+0080 to U+009F
    } else {
      safe += utf8[i];
    }
  }
  return safe;
}

}  // namespace ql
