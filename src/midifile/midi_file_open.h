#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "midifile/smf_data.h"
#include "perform/midi_buffer.h"

namespace ql {

// A RIFF "RMID" file holds the standard MIDI file after its RIFF header, form type and
// data chunk header.
constexpr int kRmidHeaderBytes = 20;

// The extension of the path's file name from its last ".", or empty when it has none.
std::string_view FileExtension(std::string_view path);
// Whether a file is opened as a MIDI file: ".mid", ".kar" or ".rmi", in any case.
bool IsMidiFileName(std::string_view path);

// Reads the MIDI file at path, as far as it can be read; the first 20 bytes are skipped
// only when the name ends in ".rmi". When songBuffer is given it is filled with the
// file's own events (MergeTracks). Null when the file cannot be opened.
std::unique_ptr<TSMFData> OpenMidiFileData(const std::string& path,
                                           TMidiSongEventBuf* songBuffer = nullptr,
                                           TQLTStream* log = nullptr);

}  // namespace ql
