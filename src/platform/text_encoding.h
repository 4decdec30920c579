#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

// Song-file text is Windows-1252; people see UTF-8.
std::string Windows1252ToUtf8(std::string_view text);

// True when text is well-formed UTF-8 and has at least one character beyond ASCII.
bool IsUtf8Beyond7Bit(std::string_view text);

// Text of the model as people see it. Songs carry Windows-1252, but names and texts from
// MIDI files and file names are often UTF-8: text that is well-formed UTF-8 beyond ASCII
// is taken as UTF-8, since Windows-1252 text almost never is; anything else is
// Windows-1252.
std::string TextToUtf8(std::string_view text);

// The first bytes of text, at most maxBytes, without cutting a UTF-8 character in two
// when the text is UTF-8.
std::string_view FitText(std::string_view text, std::size_t maxBytes);

// Terminal columns that UTF-8 text takes: one a character, two for the wide characters
// of East Asian scripts, none for combining marks.
int DisplayWidth(std::string_view utf8);

// UTF-8 text as one line for people to read, such as a song's title: blanks and control
// characters trimmed from both ends (a MIDI file's copyright often ends in a line break),
// each inner run of line breaks and tabs shown as one space, and the other control
// characters (C0, DEL and C1) left out. For what is shown only; stored text stays as read.
std::string DisplayLine(std::string_view utf8);

// UTF-8 text safe to print on a terminal: each control character (C0, DEL and C1, which
// could move the cursor, fake a line or set a colour) shows as \xHH instead.
std::string TerminalSafe(std::string_view utf8);

}  // namespace ql
