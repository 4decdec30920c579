// Any bytes at all must be read as far as they go and merged for play: never a crash, a
// hang or memory that keeps growing, and the merged buffer always in playing order.

#include <cstddef>
#include <cstdint>

#include "midifile/merge_tracks.h"
#include "midifile/smf_data.h"
#include "songfile/seg_ram_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::TQLTSegRamStream memory(ql::kSMFSegmentSize);
  memory.Write(data, static_cast<uint32_t>(size));
  memory.Rewind();
  ql::TSMFData smf;
  ql::ReadMidiFile(smf, memory);
  ql::TMidiSongEventBuf song(16);
  ql::MergeTracks(smf, song);
  for (int i = 1; i < song.Count(); ++i)
    if (ql::MidiSortKey(song.EventAt(i - 1)) > ql::MidiSortKey(song.EventAt(i))) __builtin_trap();
  return 0;
}
