#include "midifile/merge_tracks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace ql {

namespace {

// The windows split time and every track is in order, so adding window by window, the
// tracks of a window from the last to the first, puts the events in the order of their
// time, then rank, then track from the last to the first, then place in the track. The
// merge builds that order directly, without the windows' gathering and sorting: it takes
// one time after the other, and of each time the tracks' events, later track first, and
// sorts those by rank only, keeping that order among equal ranks.
//
// The earliest time is found by a tournament: each match of the tree keeps its loser, so
// when a track moves on only the matches on its own way up are replayed, log2(tracks) of
// them. Which track goes next is a coin toss where tracks play together, so each match is
// decided without a branch, and a match holds the time with its track rather than an
// index, so that replaying waits for no loads.
class TTrackMerge {
 public:
  explicit TTrackMerge(std::vector<TMFBIndex> cursors)
      : Cursors(std::move(cursors)),
        Leaves(std::bit_ceil(std::max<std::size_t>(Cursors.size(), 1))),
        Sources(Cursors.size()),
        Tree(Leaves, kDone) {
    std::vector<uint64_t> heads(Leaves, kDone);
    for (std::size_t c = 0; c < Cursors.size(); ++c) {
      TakeBlock(c);
      heads[c] = HeadOrder(c);
    }
    Tree[0] = Build(heads, 1);
  }

  bool Done() const { return Tree[0] == kDone; }

  // Puts every event of the earliest time still to go, in playing order, into out from
  // used on, growing it when they do not fit; only while not Done(). Answers where they
  // end.
  std::size_t TakeEarliest(std::vector<TMidiEvent>& out, std::size_t used) {
    const int32_t time = TimeOf(Tree[0]);
    Group.clear();
    while (Tree[0] != kDone && TimeOf(Tree[0]) == time) {
      const std::size_t c = TrackOf(Tree[0]);
      TakeRun(c, time);
      Replay(c, HeadOrder(c));
    }
    const std::size_t end = used + Group.size();
    // Each pass below also writes the slot after its last event, once past the end.
    if (out.size() <= end) out.resize(end + 1);
    // Mostly two or three ranks meet at one time: a pass for each that is there keeps
    // its events in order, without a branch or a wait for a count kept in memory.
    Ranks.resize(Group.size());
    unsigned present = 0;
    for (std::size_t i = 0; i < Group.size(); ++i) {
      Ranks[i] = static_cast<uint8_t>(Group[i].SortRank());
      present |= 1u << Ranks[i];
    }
    TMidiEvent* to = out.data() + used;
    if ((present & (present - 1)) == 0) {  // one rank only
      std::copy(Group.begin(), Group.end(), to);
      return end;
    }
    for (; present != 0; present &= present - 1) {
      const auto rank = static_cast<uint8_t>(std::countr_zero(present));
      for (std::size_t i = 0; i < Group.size(); ++i) {
        *to = Group[i];
        to += Ranks[i] == rank ? 1 : 0;
      }
    }
    return end;
  }

 private:
  // A track's block being merged, from the next event to go.
  struct TSource {
    const TMidiEvent* At = nullptr;
    const TMidiEvent* End = nullptr;
  };

  static constexpr uint64_t kDone = std::numeric_limits<uint64_t>::max();
  static constexpr int kTrackBits = 8;
  static constexpr uint64_t kLastTrack = (uint64_t{1} << kTrackBits) - 1;
  static_assert(kMergeMaxTracks <= (1 << kTrackBits));
  static constexpr int64_t kEarliest = std::numeric_limits<int32_t>::min();
  static constexpr std::ptrdiff_t kFetchAhead = 64;  // events: eight cache lines

  // The time made unsigned, with the later track winning a tie.
  static uint64_t Order(int32_t time, std::size_t c) {
    return (static_cast<uint64_t>(time - kEarliest) << kTrackBits) | (kLastTrack - c);
  }
  static int32_t TimeOf(uint64_t order) {
    return static_cast<int32_t>(static_cast<int64_t>(order >> kTrackBits) + kEarliest);
  }
  static std::size_t TrackOf(uint64_t order) {
    return static_cast<std::size_t>(kLastTrack - (order & kLastTrack));
  }

  uint64_t HeadOrder(std::size_t c) const {
    const TSource& source = Sources[c];
    return source.At == source.End ? kDone : Order(source.At->Time, c);
  }

  // Moves the cursor on to its next block, or leaves the source empty at the track's end.
  void TakeBlock(std::size_t c) {
    TMFBIndex& cursor = Cursors[c];
    TSource& source = Sources[c];
    source = {};
    if (cursor.Index >= cursor.Events->Count()) return;
    const std::span<const TMidiEvent> block =
        cursor.Events->BlockEvents(cursor.Index / kMidiBlockEvents);
    source.At = block.data() + cursor.Index % kMidiBlockEvents;
    source.End = block.data() + block.size();
    cursor.Index += static_cast<int>(source.End - source.At);
  }

  // The track's events of that time, its next ones, go to the group in their order.
  void TakeRun(std::size_t c, int32_t time) {
    TSource& source = Sources[c];
    // The tracks were written long before, and each is read a few events at a time, too
    // little for the processor to see sixteen of them streaming: fetch ahead by hand.
    if (source.End - source.At > kFetchAhead) __builtin_prefetch(source.At + kFetchAhead);
    while (source.At != source.End) {
      const TMidiEvent* runEnd = source.At;
      while (runEnd != source.End && runEnd->Time == time) ++runEnd;
      Group.insert(Group.end(), source.At, runEnd);
      source.At = runEnd;
      if (runEnd != source.End) return;
      TakeBlock(c);  // the run may go on in the next block
    }
  }

  // Plays the matches below a node, keeping each one's loser there; answers the winner.
  uint64_t Build(const std::vector<uint64_t>& heads, std::size_t node) {
    if (node >= Leaves) return heads[node - Leaves];
    const uint64_t left = Build(heads, 2 * node);
    const uint64_t right = Build(heads, 2 * node + 1);
    Tree[node] = std::max(left, right);
    return std::min(left, right);
  }

  // Track c has a new head: replays the matches on its way to the root. Written as a
  // choice between two values, which compilers make without a branch; std::min and
  // std::max become one.
  void Replay(std::size_t c, uint64_t head) {
    uint64_t winner = head;
    for (std::size_t node = (Leaves + c) / 2; node > 0; node /= 2) {
      const uint64_t other = Tree[node];
      const bool otherWins = other < winner;
      Tree[node] = otherWins ? winner : other;
      winner = otherWins ? other : winner;
    }
    Tree[0] = winner;
  }

  std::vector<TMFBIndex> Cursors;
  std::size_t Leaves;  // a power of two, one leaf for each cursor and the rest done
  std::vector<TSource> Sources;
  // [0] the winner, [1, Leaves) the losers of the matches, as orders of the tracks'
  // next events; kDone is a track that has ended, or a leaf without one.
  std::vector<uint64_t> Tree;
  // The events of one time as the tracks give them, and their ranks.
  std::vector<TMidiEvent> Group;
  std::vector<uint8_t> Ranks;
};

// Events handed to the song buffer at a time: few enough to stay in the cache.
constexpr std::size_t kMergeChunk = 4096;

}  // namespace

void MergeTracks(const TSMFData& data, TMidiSongEventBuf& songBuffer) {
  const std::size_t n = std::min(data.Tracks.size(), static_cast<std::size_t>(kMergeMaxTracks));
  std::vector<TMFBIndex> cursors;
  cursors.reserve(n);
  // A track that lost its latest events to its own full buffer was cut as the song
  // buffer cuts: the song does not play whole, and its last notes have no end.
  bool trackCut = false;
  for (std::size_t i = 0; i < n; ++i) {
    const TMidiSongEventBuf& events = data.Tracks[i]->Events;
    if (!events.IsEmpty()) cursors.push_back(TMFBIndex{&events, 0});
    trackCut |= events.Overflowed();
  }
  bool tracksLeftOut = false;
  for (std::size_t i = n; i < data.Tracks.size(); ++i)
    tracksLeftOut |= !data.Tracks[i]->Events.IsEmpty();
  songBuffer.Reset();
  TTrackMerge merge(std::move(cursors));
  // Grown, never shrunk: what is past the used part is only overwritten.
  std::vector<TMidiEvent> chunk(kMergeChunk);
  while (!merge.Done()) {
    std::size_t used = 0;
    while (used < kMergeChunk && !merge.Done()) used = merge.TakeEarliest(chunk, used);
    songBuffer.AddSorted(std::span(chunk.data(), used));
    // Every later event sorts after all that the buffer holds, so once it is full for
    // good they would all be lost.
    if (songBuffer.Overflowed() &&
        (songBuffer.GrowBy() == 0 || songBuffer.LastAllocated() == kMidiMaxBlocks - 1))
      break;
  }
  if (songBuffer.Overflowed() || trackCut) {
    songBuffer.MarkOverflowed();
    songBuffer.EndCutNotes();
  }
  // The tracks left out are lost whole, notes and ends alike.
  if (tracksLeftOut) songBuffer.MarkOverflowed();
}

}  // namespace ql
