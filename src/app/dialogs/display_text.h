#pragma once

#include <QString>

#include <string_view>

namespace ql {

// Song-file text (Windows-1252) as a person should see it in a one-line field: control
// characters, line breaks included, become spaces. At most `limit` bytes are taken, the
// limit of the field the text comes from.
QString SongLineForDisplay(std::string_view text, size_t limit);
// The same for text of several lines: line breaks of any system become one "\n"; tabs stay.
QString SongTextForDisplay(std::string_view text, size_t limit);

// Text the program stored itself (UTF-8); bytes that are not UTF-8 are read as
// Windows-1252, as song titles are. Control characters become spaces.
QString StoredLineForDisplay(std::string_view text);

}  // namespace ql
