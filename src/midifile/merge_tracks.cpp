#include "midifile/merge_tracks.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ql {

namespace {

// An event with its sort key worked out once, for the many comparisons of a merge.
struct TKeyedEvent {
  int64_t Key;
  TMidiEvent Event;
};

// Merges two runs in order, the left one's event first on ties. The choice is made
// without a branch: which run comes next is a coin toss where tracks play together.
TKeyedEvent* MergeTwo(const TKeyedEvent* left, const TKeyedEvent* leftEnd, const TKeyedEvent* right,
                      const TKeyedEvent* rightEnd, TKeyedEvent* out) {
  while (left != leftEnd && right != rightEnd) {
    const bool takeRight = right->Key < left->Key;
    *out++ = takeRight ? *right : *left;
    right += takeRight ? 1 : 0;
    left += takeRight ? 0 : 1;
  }
  out = std::copy(left, leftEnd, out);
  return std::copy(right, rightEnd, out);
}

// Sorts events made of runs that are each in order, runEnds giving where each run ends,
// as a stable sort would: neighbouring runs are merged pairwise until one is left.
void MergeRuns(std::vector<TKeyedEvent>& events, std::vector<std::size_t>& runEnds,
               std::vector<TKeyedEvent>& scratch) {
  scratch.resize(events.size());
  while (runEnds.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t r = 0; r < runEnds.size(); r += 2) {
      const std::size_t first = r == 0 ? 0 : runEnds[r - 1];
      const std::size_t middle = runEnds[r];
      const std::size_t last = r + 1 < runEnds.size() ? runEnds[r + 1] : middle;
      MergeTwo(events.data() + first, events.data() + middle, events.data() + middle,
               events.data() + last, scratch.data() + first);
      runEnds[kept++] = last;
    }
    runEnds.resize(kept);
    events.swap(scratch);
  }
}

}  // namespace

void MergeTracks(const TSMFData& data, TMidiSongEventBuf& songBuffer) {
  const int n = std::min(static_cast<int>(data.Tracks.size()), kMergeMaxTracks);
  std::vector<TMFBIndex> cursors;
  cursors.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TMidiSongEventBuf& events = data.Tracks[static_cast<std::size_t>(i)]->Events;
    if (!events.IsEmpty()) cursors.push_back(TMFBIndex{&events, 0});
  }
  songBuffer.Reset();
  // The window's events, gathered in the order they are to be added. Sorting them stably
  // changes nothing, since equal events keep that order, and the song buffer then takes
  // them in one pass.
  std::vector<TKeyedEvent> gathered;
  std::vector<TKeyedEvent> scratch;
  std::vector<std::size_t> runEnds;
  std::vector<TMidiEvent> window;
  int64_t windowEnd = 0;
  while (!cursors.empty()) {
    windowEnd += kMergeWindowTicks;
    gathered.clear();
    runEnds.clear();
    for (std::size_t k = cursors.size(); k-- > 0;) {
      TMFBIndex& cursor = cursors[k];
      const TMidiSongEventBuf& events = *cursor.Events;
      const int count = events.Count();
      // A track's events are in order, so its share of the window is one run.
      while (cursor.Index < count) {
        const TSingleMidiBuf& block = *events.Block(cursor.Index / kMidiBlockEvents);
        const TMidiEvent* begin = block.Events + cursor.Index % kMidiBlockEvents;
        const TMidiEvent* blockEnd = block.Events + block.Count;
        const TMidiEvent* e = begin;
        for (; e != blockEnd && e->Time < windowEnd; ++e) gathered.push_back({MidiSortKey(*e), *e});
        cursor.Index += static_cast<int>(e - begin);
        if (e != blockEnd) break;
      }
      if (runEnds.empty() ? !gathered.empty() : runEnds.back() != gathered.size())
        runEnds.push_back(gathered.size());
      if (cursor.Index >= count) cursors.erase(cursors.begin() + static_cast<long>(k));
    }
    MergeRuns(gathered, runEnds, scratch);
    window.resize(gathered.size());
    std::transform(gathered.begin(), gathered.end(), window.begin(),
                   [](const TKeyedEvent& k) { return k.Event; });
    songBuffer.AddSorted(window);
    // Every later window's events sort after all that the buffer holds, so once it is
    // full for good they would all be lost.
    if (songBuffer.Overflowed() &&
        (songBuffer.GrowBy() == 0 || songBuffer.LastAllocated() == kMidiMaxBlocks - 1))
      break;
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
