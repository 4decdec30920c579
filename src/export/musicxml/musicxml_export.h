#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql {
class TMusicScore;
}

namespace ql {

// The score as a MusicXML 4.0 partwise document, written from the notation (staffs, items,
// lyrics), not from the performance.
std::string MusicXmlText(const TMusicScore& score);

// The compressed form (.mxl): a zip archive holding the mimetype, META-INF/container.xml,
// and the score under the given name.
std::vector<uint8_t> MusicXmlArchive(const TMusicScore& score, const std::string& scoreName);

// Whether a file name asks for the compressed form: it ends in .mxl, in any case.
bool WantsCompressedMusicXml(const std::string& path);

// Writes the score to the path (or "-", standard output) in the form its name asks for,
// under the output rules of every writer (TOutputFile: the old file stays whole until the
// new one is). False with the reason in error.
bool WriteMusicXmlFile(const TMusicScore& score, const std::string& path, std::string& error);

}  // namespace ql
