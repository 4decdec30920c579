#pragma once

#include <cstddef>
#include <cstdint>

#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "streams/seg_ram_stream.h"

// The fuzzer's bytes read as a MIDI file from memory, as far as they go, plain or wrapped
// as the player reads a file of that name.
inline void ReadMidiBytes(const uint8_t* data, size_t size, ql::TSMFData& smf) {
  ql::TQLTSegRamStream memory(ql::kSMFSegmentSize);
  memory.Write(data, static_cast<uint32_t>(size));
  memory.Rewind();
  ql::ReadMidiData(smf, memory, "fuzz.mid");
}
