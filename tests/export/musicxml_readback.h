#pragma once

// Reading a written MusicXML document back, for the tests of the writer: the elements of a
// name in document order, and the text or attribute of one.

#include <tinyxml2.h>

#include <string>
#include <vector>

namespace ql::test {

class TMusicXmlDoc {
 public:
  explicit TMusicXmlDoc(const std::string& text) {
    Parsed = Doc.Parse(text.c_str()) == tinyxml2::XML_SUCCESS;
  }
  bool Parsed = false;

  // Every element of the name inside root (the whole document when none), in document order.
  std::vector<const tinyxml2::XMLElement*> All(const char* name,
                                               const tinyxml2::XMLElement* root = nullptr) const {
    std::vector<const tinyxml2::XMLElement*> found;
    if (root)
      Collect(root->FirstChildElement(), name, found);
    else
      Collect(Doc.RootElement(), name, found);
    return found;
  }
  // The text of the first element of the name under root, "" when none; "(none)" when
  // there is no such element.
  static std::string Text(const tinyxml2::XMLElement* root, const char* name) {
    const tinyxml2::XMLElement* e = root ? root->FirstChildElement(name) : nullptr;
    if (!e) return "(none)";
    return e->GetText() ? e->GetText() : "";
  }
  static std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
    const char* value = e ? e->Attribute(name) : nullptr;
    return value ? value : "(none)";
  }
  // Step, alter and octave of a <note>, as "C#5", "Bb4", "E4"; "rest" for a rest.
  static std::string Pitch(const tinyxml2::XMLElement* note) {
    const tinyxml2::XMLElement* pitch = note->FirstChildElement("pitch");
    if (!pitch) return "rest";
    std::string text = Text(pitch, "step");
    const std::string alter = Text(pitch, "alter");
    if (alter == "1") text += "#";
    if (alter == "2") text += "##";
    if (alter == "-1") text += "b";
    if (alter == "-2") text += "bb";
    return text + Text(pitch, "octave");
  }

 private:
  static void Collect(const tinyxml2::XMLElement* e, const char* name,
                      std::vector<const tinyxml2::XMLElement*>& found) {
    for (; e; e = e->NextSiblingElement()) {
      if (std::string(e->Name()) == name) found.push_back(e);
      Collect(e->FirstChildElement(), name, found);
    }
  }
  tinyxml2::XMLDocument Doc;
};

}  // namespace ql::test
