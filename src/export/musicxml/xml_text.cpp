#include "export/musicxml/xml_text.h"

#include <algorithm>

#include "platform/text_encoding.h"

namespace ql::musicxml {

std::string XmlText(std::string_view modelText) {
  // Most text is plain ASCII, which needs nothing done; a lyric syllable is asked for at
  // every note.
  if (std::all_of(modelText.begin(), modelText.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(modelText);
  // TextToUtf8 always gives well-formed UTF-8; TerminalSafe escapes C0, DEL and C1, which
  // covers everything XML refuses (and the C1 controls it only discourages).
  return TerminalSafe(TextToUtf8(modelText));
}

}  // namespace ql::musicxml
