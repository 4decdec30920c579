#include "midifile/merge_tracks.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ql {

void MergeTracks(const TSMFData& data, TMidiSongEventBuf& songBuffer) {
  const int n = std::min(static_cast<int>(data.Tracks.size()), kMergeMaxTracks);
  std::vector<TMFBIndex> cursors;
  cursors.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TMidiSongEventBuf& events = data.Tracks[static_cast<std::size_t>(i)]->Events;
    if (!events.IsEmpty()) cursors.push_back(TMFBIndex{&events, 0});
  }
  songBuffer.Reset();
  int64_t windowEnd = 0;
  while (!cursors.empty()) {
    windowEnd += kMergeWindowTicks;
    for (std::size_t k = cursors.size(); k-- > 0;) {
      TMFBIndex& cursor = cursors[k];
      const int count = cursor.Events->Count();
      bool finished = false;
      while (cursor.Index < count) {
        const TMidiEvent event = cursor.Events->EventAt(cursor.Index);
        if (event.Time >= windowEnd) break;
        songBuffer.Add(event);
        if (++cursor.Index == count) finished = true;
      }
      if (finished || cursor.Index >= count) cursors.erase(cursors.begin() + static_cast<long>(k));
    }
    if (cursors.empty()) break;
    // Windows that no track has an event in add nothing; going straight to the window of
    // the earliest waiting event gives the same order without walking a long silence (or a
    // damaged file's far-off time) one bar at a time.
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const TMFBIndex& cursor : cursors)
      earliest = std::min<int64_t>(earliest, cursor.Events->EventAt(cursor.Index).Time);
    const int64_t windowStart = earliest - earliest % kMergeWindowTicks;
    windowEnd = std::max(windowEnd, windowStart);
  }
}

}  // namespace ql
