#include "export/musicxml/xml_text.h"

#include "platform/text_encoding.h"

namespace ql::musicxml {

std::string XmlText(std::string_view modelText) {
  // TextToUtf8 always gives well-formed UTF-8; TerminalSafe escapes C0, DEL and C1, which
  // covers everything XML refuses (and the C1 controls it only discourages).
  return TerminalSafe(TextToUtf8(modelText));
}

}  // namespace ql::musicxml
