#pragma once

#include <string>

namespace ql {
class TMusicScore;
}

namespace ql {

// The score as a MusicXML 4.0 partwise document, written from the notation (staffs, items,
// lyrics), not from the performance.
std::string MusicXmlText(const TMusicScore& score);

// Whether a file name asks for the compressed form: it ends in .mxl, in any case.
bool WantsCompressedMusicXml(const std::string& path);

// Writes the score to the path (or "-", standard output) in the form its name asks for (the
// compressed one, .mxl, a zip archive of the mimetype, META-INF/container.xml and
// score.musicxml), under the output rules of every writer (TOutputFile: the old file stays
// whole until the new one is). False with the reason in error.
bool WriteMusicXmlFile(const TMusicScore& score, const std::string& path, std::string& error);

}  // namespace ql
