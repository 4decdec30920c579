#pragma once

#include <vector>

#include "midifile/smf_data.h"
#include "perform/midi_buffer.h"

namespace ql {

// Only this many tracks are played; the display of a file is not limited by it.
constexpr int kMergeMaxTracks = 256;
// One 4/4 bar: the song's order is that of adding every track's events of one window
// before those of the next.
constexpr int kMergeWindowTicks = 768;

// A merge cursor over one track's events.
struct TMFBIndex {
  const TMidiSongEventBuf* Events = nullptr;
  int Index = 0;
};

// Empties songBuffer and fills it with the events of the first 256 tracks. Within a
// window the tracks go from the last to the first, so of two events of the same time and
// rank the later track's sounds first. Whether events were lost is songBuffer's
// Overflowed(): because it is full, because a track's own buffer was, or because tracks
// with events were left out. Where the song was cut short, every key still sounding and
// every pedal still down is ended at the cut.
void MergeTracks(const TSMFData& data, TMidiSongEventBuf& songBuffer);

}  // namespace ql
