// Any bytes at all must be read as far as they go and merged for play: never a crash, a
// hang or memory that keeps growing, and the merged buffer always in playing order.

#include <cstddef>
#include <cstdint>

#include "midi_bytes.h"
#include "midifile/merge_tracks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::TSMFData smf;
  ReadMidiBytes(data, size, smf);
  ql::TMidiSongEventBuf song(16);
  ql::MergeTracks(smf, song);
  for (int i = 1; i < song.Count(); ++i)
    if (ql::MidiSortKey(song.EventAt(i - 1)) > ql::MidiSortKey(song.EventAt(i))) __builtin_trap();
  return 0;
}
