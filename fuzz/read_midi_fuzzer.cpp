// Any bytes at all must be read as far as they go and merged for play: never a crash, a
// hang or memory that keeps growing, and the merged buffer always in playing order.
//
// Reading costs a few steps a byte, and a few kilobytes already hold every chunk, event and
// running status the reader tells apart, across the boundaries of its memory segments;
// larger inputs are passed over at once so that the time goes to more inputs instead.

#include <cstddef>
#include <cstdint>

#include "midi_bytes.h"
#include "midifile/merge_tracks.h"

namespace {

constexpr size_t kLargestInput = 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  ql::TSMFData smf;
  ReadMidiBytes(data, size, smf);
  ql::TMidiSongEventBuf song(16);
  ql::MergeTracks(smf, song);
  for (int i = 1; i < song.Count(); ++i)
    if (ql::MidiSortKey(song.EventAt(i - 1)) > ql::MidiSortKey(song.EventAt(i))) __builtin_trap();
  return 0;
}
