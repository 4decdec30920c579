#include "import/readable/triplet_grid.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <span>

#include "midirecords/song_ticks.h"

namespace ql {

namespace {

constexpr int kQuarter = kTicksPerQuarter;
constexpr int kHalf = 2 * kQuarter;
constexpr int kEighth = kQuarter / 2;
constexpr int kFinestGrid = 24;

// Both later thirds struck make a span of triplets; one of them only, a span that may be one
// beside such a span.
enum class TSpanReading { None, Triplets, OneThird };

// Played onsets stray from their third by a fifth of it at most.
int Tolerance(int length) {
  return length / 15;
}

// Ticks from t to the nearest multiple of step (t may lie a little below 0).
int DistanceToStep(int t, int step) {
  const int below = t >= 0 ? t / step * step : -((-t + step - 1) / step * step);
  return std::min(t - below, below + step - t);
}

// The first of the sorted values from first on not below value, found by steps that double
// from first: the bars of a part read its onsets in order, each a few past the last.
template <typename TIterator, typename TValue>
TIterator LowerBoundFrom(TIterator first, TIterator last, TValue value) {
  std::ptrdiff_t step = 1;
  while (step < last - first && first[step] < value) {
    first += step;
    step *= 2;
  }
  return std::lower_bound(first, first + std::min(step, last - first), value);
}

// The same, for a value at or below *last, found by steps that double back from last.
template <typename TIterator, typename TValue>
TIterator LowerBoundBefore(TIterator first, TIterator last, TValue value) {
  std::ptrdiff_t step = 1;
  while (step <= last - first && last[-step] >= value) {
    last -= step;
    step *= 2;
  }
  return std::lower_bound(last - std::min(step, last - first), last, value);
}

// What the onsets (sorted, distinct) from a little before start to a little before the end
// of a span of length ticks show.
TSpanReading ReadSpan(std::span<const int> onsets, long long start, int length) {
  const int third = length / 3;
  const int tolerance = Tolerance(length);
  const auto from = std::lower_bound(onsets.begin(), onsets.end(), start - tolerance);
  const auto to = std::lower_bound(from, onsets.end(), start + length - tolerance);
  if (to - from < 2) return TSpanReading::None;
  bool middle = false;
  bool last = false;
  for (auto it = from; it != to; ++it) {
    const int r = static_cast<int>(*it - start);
    const int part = std::clamp((r + third / 2) / third, 0, 2);
    const int off = std::abs(r - part * third);
    if (off > tolerance) return TSpanReading::None;
    // Nearer a sixteenth (of a beat) than a third, the onset reads in twos.
    if (part != 0 && off >= DistanceToStep(r, length / 4)) return TSpanReading::None;
    middle = middle || part == 1;
    last = last || part == 2;
  }
  if (middle && last) return TSpanReading::Triplets;
  return middle || last ? TSpanReading::OneThird : TSpanReading::None;
}

bool Adjoins(const TTripletSpan& a, const TTripletSpan& b) {
  return a.Start + a.Length == b.Start || b.Start + b.Length == a.Start;
}

// A swung beat's late eighth, and the end of the note before it, move to the half beat. A
// beat struck on its middle third instead is left to the binary grid.
void Straighten(std::vector<TFileNote>& notes, const TTripletSpan& beat) {
  const int late = beat.Start + 2 * beat.Length / 3;
  const int tolerance = Tolerance(beat.Length);
  auto nearLate = [&](int t) { return std::abs(t - late) <= tolerance; };
  auto move = [&](int& t) {
    if (nearLate(t)) t = beat.Start + beat.Length / 2;
  };
  const auto first =
      std::lower_bound(notes.begin(), notes.end(), beat.Start - kQuarter,
                       [](const TFileNote& note, int tick) { return note.Start < tick; });
  const auto last =
      std::upper_bound(first, notes.end(), late + tolerance,
                       [](int tick, const TFileNote& note) { return tick < note.Start; });
  if (std::none_of(first, last, [&](const TFileNote& note) { return nearLate(note.Start); }))
    return;
  for (auto it = first; it != last; ++it) {
    move(it->Start);
    move(it->End);
  }
}

// The span whose onsets t is read with, if any.
const TTripletSpan* SpanHolding(const TTripletSpans& spans, int t) {
  auto after = std::upper_bound(spans.begin(), spans.end(), t, [](int tick, const TTripletSpan& s) {
    return tick < s.Start - Tolerance(s.Length);
  });
  if (after == spans.begin()) return nullptr;
  --after;
  return t < after->Start + after->Length - Tolerance(after->Length) ? &*after : nullptr;
}

// The span that t lies strictly inside, if any.
const TTripletSpan* SpanAround(const TTripletSpans& spans, int t) {
  auto after = std::upper_bound(spans.begin(), spans.end(), t,
                                [](int tick, const TTripletSpan& s) { return tick < s.Start; });
  if (after == spans.begin()) return nullptr;
  --after;
  return t > after->Start && t < after->Start + after->Length ? &*after : nullptr;
}

int NearestThird(const TTripletSpan& span, int t) {
  const int third = span.Length / 3;
  const int part = std::clamp((t - span.Start + third / 2) / third, 0, 3);
  return span.Start + part * third;
}

int SnapToGrid(int t, int grid) {
  const long long snapped = (static_cast<long long>(t) + grid / 2) / grid * grid;
  return static_cast<int>(std::min<long long>(snapped, INT_MAX - kHalf));
}

// The earliest a note struck at start may end: one third, or one step of its grid, later.
int EarliestEnd(const TTripletSpans& spans, const TPassageGrids& grids, int start) {
  const TTripletSpan* span = SpanAround(spans, start + 1);  // a span's start counts
  return start + (span ? span->Length / 3 : GridAt(grids, start));
}

}  // namespace

namespace {

struct TTripletReading {
  TTripletSpans Spans;
  TTripletSpans Maybe;  // spans struck on one of their later thirds only
};

// The spans the onsets (sorted, distinct) show, bar by bar of the meters.
TTripletReading ReadSpans(const std::vector<int>& onsets, const TFileMeters& file) {
  TTripletReading found;
  if (onsets.empty()) return found;
  TTripletSpans& spans = found.Spans;
  const std::vector<TBarMeter>& meters = file.Bars;
  auto holdsSignature = [&](long long start, int length) {
    const auto after = std::upper_bound(file.Signatures.begin(), file.Signatures.end(), start);
    return after != file.Signatures.end() && *after < start + length;
  };
  auto read = [&](std::span<const int> span, int start, int length) {
    const TSpanReading reading =
        holdsSignature(start, length) ? TSpanReading::None : ReadSpan(span, start, length);
    if (reading != TSpanReading::None)
      (reading == TSpanReading::Triplets ? spans : found.Maybe).push_back({start, length});
    return reading;
  };
  // Only the meters from the one in force at the first onset to the one at the last read
  // anything: a passage's onsets are read without passing over the whole file's meters.
  const auto inForce =
      std::upper_bound(meters.begin(), meters.end(), onsets.front(),
                       [](int tick, const TBarMeter& meter) { return tick < meter.Start; });
  const auto firstMeter =
      static_cast<std::size_t>(std::max<std::ptrdiff_t>(inForce - meters.begin() - 1, 0));
  auto cursor = onsets.begin();  // no onset before it is read again
  for (std::size_t m = firstMeter; m < meters.size() && meters[m].Start <= onsets.back(); ++m) {
    const TBarMeter& meter = meters[m];
    const long long limit = m + 1 < meters.size() ? meters[m + 1].Start : LLONG_MAX;
    if (meter.Quarters <= 0) continue;
    const long long bar = static_cast<long long>(meter.Quarters) * kQuarter;
    for (long long start = meter.Start; start <= onsets.back() && start < limit;) {
      // Bars without onsets are passed over at once.
      const auto next = LowerBoundFrom(cursor, onsets.end(), start);
      cursor = next;
      if (next == onsets.end()) break;
      if (*next >= start + bar) {
        start += (*next - start) / bar * bar;
        continue;
      }
      // The onsets this bar's spans are read from, so that each span searches only those.
      const auto barFrom = LowerBoundBefore(onsets.begin(), next, start - kHalf);
      const auto barTo = LowerBoundFrom(next, onsets.end(), start + bar + kHalf);
      const std::span<const int> barOnsets(barFrom, barTo);
      for (int beat = 0; beat < meter.Quarters; ++beat) {
        const long long at = start + static_cast<long long>(beat) * kQuarter;
        if (at + kQuarter > limit || at + kHalf > INT_MAX) break;
        const int tick = static_cast<int>(at);
        if (beat % 2 == 0 && beat + 1 < meter.Quarters && at + kHalf <= limit &&
            !holdsSignature(at, kHalf) &&
            ReadSpan(barOnsets, at, kHalf) == TSpanReading::Triplets) {
          spans.push_back({tick, kHalf});
          ++beat;
          continue;
        }
        if (read(barOnsets, tick, kQuarter) == TSpanReading::None)
          for (int half = 0; half < 2; ++half) read(barOnsets, tick + half * kEighth, kEighth);
      }
      start += bar;
    }
  }
  return found;
}

// Whether a span of full (sorted by start) of span's length ends where span starts or starts
// where it ends.
bool BesideTriplets(const TTripletSpans& full, const TTripletSpan& span) {
  const auto startingAt = [&](long long tick) {
    const auto [first, last] = std::equal_range(
        full.begin(), full.end(), TTripletSpan{static_cast<int>(tick), 0},
        [](const TTripletSpan& a, const TTripletSpan& b) { return a.Start < b.Start; });
    return std::any_of(first, last, [&](const TTripletSpan& s) {
      return s.Length == span.Length && Adjoins(s, span);
    });
  };
  return startingAt(static_cast<long long>(span.Start) - span.Length) ||
         startingAt(static_cast<long long>(span.Start) + span.Length);
}

}  // namespace

TTripletSpans ReadTripletSpans(std::vector<TFileNote>& notes, const TFileMeters& meters) {
  std::vector<int> onsets;
  for (const TFileNote& note : notes)
    if (onsets.empty() || onsets.back() != note.Start) onsets.push_back(note.Start);
  std::sort(onsets.begin(), onsets.end());
  onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
  TTripletReading reading = ReadSpans(onsets, meters);
  TTripletSpans& spans = reading.Spans;

  // Beside a span of triplets, one struck on a later third only is a triplet too. Elsewhere,
  // a beat struck on its first and last thirds is a swung pair of eighths.
  const TTripletSpans full = spans;
  for (const TTripletSpan& span : reading.Maybe) {
    if (BesideTriplets(full, span))
      spans.push_back(span);
    else if (span.Length == kQuarter)
      Straighten(notes, span);
  }
  std::sort(spans.begin(), spans.end(),
            [](const TTripletSpan& a, const TTripletSpan& b) { return a.Start < b.Start; });
  return spans;
}

long long TripletTicks(const std::vector<int>& onsets, const TFileMeters& meters) {
  const TTripletReading reading = ReadSpans(onsets, meters);
  long long ticks = 0;
  for (const TTripletSpan& span : reading.Spans) ticks += span.Length;
  for (const TTripletSpan& span : reading.Maybe)
    if (BesideTriplets(reading.Spans, span)) ticks += span.Length;
  return ticks;
}

void SnapWithTriplets(std::vector<TFileNote>& notes, const TPassageGrids& grids,
                      const TTripletSpans& spans) {
  if (spans.empty()) {
    SnapToGrids(notes, grids);
    return;
  }
  // As SnapToGrids does, but a time read with a span goes to its nearest third.
  auto snap = [&](int t) {
    if (const TTripletSpan* span = SpanHolding(spans, t)) return NearestThird(*span, t);
    const int snapped = SnapToGrid(t, GridAt(grids, t));
    const TTripletSpan* span = SpanAround(spans, snapped);
    return span ? NearestThird(*span, snapped) : snapped;
  };
  for (TFileNote& note : notes) {
    note.Start = snap(note.Start);
    note.End = std::max(snap(note.End), EarliestEnd(spans, grids, note.Start));
  }
  SortAndJoin(notes);
}

void FitEndsToTriplets(std::vector<TFileNote>& notes, const TPassageGrids& grids,
                       const TTripletSpans& spans) {
  if (spans.empty()) return;
  for (TFileNote& note : notes) {
    if (const TTripletSpan* span = SpanAround(spans, note.End))
      note.End = NearestThird(*span, note.End);
    else if (note.End % kFinestGrid != 0)
      note.End -= note.End % kFinestGrid;  // never later, so that it overlaps nothing new
    note.End = std::max(note.End, EarliestEnd(spans, grids, note.Start));
  }
  // An end moved later never runs into the next note of its key.
  std::array<int, 128> lastOfKey;
  lastOfKey.fill(-1);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    int& last = lastOfKey[static_cast<std::size_t>(notes[i].Key & 0x7F)];
    if (last >= 0) {
      TFileNote& before = notes[static_cast<std::size_t>(last)];
      before.End = std::min(before.End, notes[i].Start);
    }
    last = static_cast<int>(i);
  }
}

int StandInTick(int tick, const TTripletSpans& spans) {
  const TTripletSpan* span = SpanAround(spans, tick);
  if (!span) return tick;
  const int third = span->Length / 3;
  const int part = std::clamp((tick - span->Start + third / 2) / third, 0, 3);
  return span->Start + (part == 3 ? span->Length : part * span->Length / 4);
}

}  // namespace ql
