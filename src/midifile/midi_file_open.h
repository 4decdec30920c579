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

// The bytes a file is judged by: enough for a RIFF header and its form type.
constexpr int kMidiJudgedBytes = 12;

// Whether a file's first bytes are those of a MIDI file: "MThd", or a RIFF "RMID" file.
bool StartsAsMidiFile(std::string_view head);
// Where the standard MIDI file starts in a file beginning with head: after the RIFF
// wrapping of an "RMID" file, whatever its name, and at the start of a plain one, whatever
// its name; other bytes are judged by the name, a ".rmi" taken to be wrapped.
uint32_t MidiDataStart(std::string_view head, std::string_view path);

// Reads a MIDI file from the start of input, named path, as far as it can be read, from
// where MidiDataStart puts it; target must be empty.
void ReadMidiData(TSMFData& target, TQLTStream& input, std::string_view path,
                  TQLTStream* log = nullptr, TProgressReceiver* progress = nullptr);

// Reads the MIDI file at path as ReadMidiData does.
// When songBuffer is given it is filled with the file's own events (MergeTracks). Null
// when the file cannot be opened; bytes that are no MIDI file give data without a header
// (HeaderFound false).
std::unique_ptr<TSMFData> OpenMidiFileData(const std::string& path,
                                           TMidiSongEventBuf* songBuffer = nullptr,
                                           TQLTStream* log = nullptr,
                                           TProgressReceiver* progress = nullptr);

}  // namespace ql
