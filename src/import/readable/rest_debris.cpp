/*
 * Works on the ends of notes already snapped to their grid, so that rests which exist only through
 * rounding vanish and the remaining ones start on sixteenths. KeepPlayedLengths has to run while
 * starts and ends are still as played, since the other two passes weigh that stored length against
 * snapped times. Both of them walk notes sorted by start, one chord at a time, and change ends
 * only, so the sort order survives.
 */
#include "import/readable/rest_debris.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "midirecords/song_ticks.h"

namespace ql {

TFileBeats::TFileBeats(const TFileMeters& meters) : Meters(meters.Played) {}

TFileBeats::TFileBeats(const TSMFData& data) : TFileBeats(FileMeters(data)) {}

int TFileBeats::NextBeat(int tick) const {
  // Before the first signature, quarters are counted from tick 0.
  TPlayedMeter meter{0, kTicksPerQuarter};
  const auto after = std::upper_bound(Meters.begin(), Meters.end(), tick,
                                      [](int t, const TPlayedMeter& m) { return t < m.Start; });
  if (after != Meters.begin()) meter = *std::prev(after);
  // Strictly later than the tick: with beats of 96, tick 96 gives 192, not 96. The wide type keeps
  // a tick near the top of the int range from overflowing before the clamp below.
  const long long next =
      meter.Start + (static_cast<long long>(tick - meter.Start) / meter.Beat + 1) * meter.Beat;
  // A signature change before that beat starts the beats again.
  const long long change = after == Meters.end() ? LLONG_MAX : after->Start;
  return static_cast<int>(std::min({next, change, static_cast<long long>(INT_MAX)}));
}

int TFileBeats::CompoundDivision(int tick) const {
  const auto after = std::upper_bound(Meters.begin(), Meters.end(), tick,
                                      [](int t, const TPlayedMeter& m) { return t < m.Start; });
  if (after == Meters.begin()) return 0;
  const TPlayedMeter& meter = *std::prev(after);
  return meter.Compound ? meter.Beat / 3 : 0;
}

void KeepPlayedLengths(std::vector<TFileNote>& notes) {
  for (TFileNote& note : notes) note.Played = note.End - note.Start;
}

void CloseRestDebris(std::vector<TFileNote>& notes, const TFileBeats& beats) {
  constexpr long long kLongestDetachedGap = kTicksPerQuarter;
  for (std::size_t i = 0; i < notes.size();) {
    std::size_t end = i;
    // The chord's latest end: if one note already reaches the limit, no rest follows and the chord
    // is left alone.
    int latest = 0;
    while (end < notes.size() && notes[end].Start == notes[i].Start) {
      latest = std::max(latest, notes[end].End);
      ++end;
    }
    // The last chord has no next onset to measure against, so its lengths stay.
    if (end == notes.size()) break;
    const int start = notes[i].Start;
    const int next = notes[end].Start;
    const int until = std::min(next, beats.NextBeat(start));
    bool staccato = true;
    bool detached = true;
    for (std::size_t k = i; k < end; ++k) {
      const long long played = notes[k].Played;
      // Negative when the note was held past the next snapped onset; that also counts as detached.
      const long long gap = static_cast<long long>(next) - start - played;
      // One note that fails the test clears the flag for its whole chord. From 0 to a limit of
      // 192, a note played for 80 ticks passes, as 160 is below 192.
      staccato = staccato && 2 * played < static_cast<long long>(until) - start;
      detached = detached && gap < played && gap < kLongestDetachedGap;
    }
    // A note with no length stays the grid's step: nothing in the file held it longer.
    if ((staccato || detached) && latest < until)
      for (std::size_t k = i; k < end; ++k)
        if (notes[k].Played > 0) notes[k].End = until;
    i = end;
  }
}

void SettleRestStarts(std::vector<TFileNote>& notes, const TTripletSpans& spans) {
  constexpr int kSixteenth = 48;
  // The span after t, if any (the spans are sorted and apart).
  const auto spanAfter = [&](int t) {
    return std::upper_bound(spans.begin(), spans.end(), t,
                            [](int tick, const TTripletSpan& s) { return tick < s.Start; });
  };
  const auto inSpan = [&](int t) {
    const auto after = spanAfter(t);
    return after != spans.begin() && t > std::prev(after)->Start &&
           t < std::prev(after)->Start + std::prev(after)->Length;
  };
  int latest = INT_MIN;             // the latest end of the notes struck so far
  std::vector<std::size_t> ending;  // the notes that end there
  for (std::size_t i = 0; i < notes.size();) {
    const int start = notes[i].Start;
    for (; i < notes.size() && notes[i].Start == start; ++i) {
      // The latest end carries over from earlier chords, so a long note still sounding hides the
      // gaps beneath it.
      if (notes[i].End > latest) {
        latest = notes[i].End;
        ending.clear();
      }
      if (notes[i].End == latest) ending.push_back(i);
    }
    if (i == notes.size()) break;
    // The rest as written outside triplets: up to the onset, or to a span it runs into.
    int next = notes[i].Start;
    if (const auto span = spanAfter(latest); span != spans.end())
      next = std::min(next, span->Start);
    // An overlap gives a negative difference and is skipped here too.
    if (next - latest < kSixteenth || latest % kSixteenth == 0 || next % kSixteenth != 0) continue;
    if (inSpan(latest)) continue;
    // The sixteenth nearest to where they were let go, as played.
    int lastStart = INT_MIN;
    long long playedEnd = 0;
    for (const std::size_t k : ending) {
      lastStart = std::max(lastStart, notes[k].Start);
      playedEnd = std::max(playedEnd, static_cast<long long>(notes[k].Start) + notes[k].Played);
    }
    const int below = latest - latest % kSixteenth;
    // With an end at 72 and a start at 0, a note played for 60 ticks ends at 48 (12 away against
    // 36), one played for 80 at 96. Rounding down must leave some length after the latest start;
    // rounding up cannot pass the next onset, itself on a sixteenth.
    const int end = below > lastStart && playedEnd - below <= below + kSixteenth - playedEnd
                        ? below
                        : below + kSixteenth;
    for (const std::size_t k : ending) notes[k].End = end;
    latest = end;
  }
}

}  // namespace ql
