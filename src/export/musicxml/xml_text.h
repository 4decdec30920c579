#pragma once

#include <string>
#include <string_view>

namespace ql::musicxml {

// Model text (song text is Windows-1252, a MIDI file's often UTF-8) as text an XML file can
// hold: UTF-8 throughout, and each control character, which XML 1.0 cannot carry even as a
// character reference, shown as \xHH so that nothing of the name is silently lost.
std::string XmlText(std::string_view modelText);

}  // namespace ql::musicxml
