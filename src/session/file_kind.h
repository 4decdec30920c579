#pragma once

#include <string>
#include <string_view>

namespace ql {

enum class TFileKind { SongFile, MidiFile };

// The bytes a file's kind is judged by: a song file's signature, a RIFF header and its
// form type.
constexpr int kFileKindJudgedBytes = 20;

// How the player opens a file, judged by its first bytes before its name: a song file's
// signature (plain or compressed) and a MIDI file's header (plain or in a RIFF "RMID"
// file) say what it is whatever its extension; other bytes go by the extension, ".mid",
// ".kar" and ".rmi" being MIDI files.
TFileKind FileKindOf(std::string_view head, std::string_view path);
// The same for the file at path; one that cannot be read goes by its name.
TFileKind FileKindOf(const std::string& path);

}  // namespace ql
