#include "import/readable/hand_split.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ql {

namespace {

constexpr int kHandReach = 12;      // semitones one hand spans at once
constexpr int kTwoHandsReach = 14;  // sounding wider than this needs two
constexpr double kWideShare = 0.1;  // of the onsets, for a part to count as two hands
constexpr double kLeastHandShare = 0.05;
constexpr double kLeastChordShare = 0.05;  // of the onsets, struck as chords by two hands
constexpr double kUpperStart = 67;
constexpr double kLowerStart = 48;
constexpr double kFollow = 0.5;

// Whether some notes are struck together: a part that only ever strikes one note at a time
// is one line, however wide it goes and however long its notes ring.
bool StrikesChords(const std::vector<TFileNote>& notes) {
  int chords = 0;
  int onsets = 0;
  for (std::size_t i = 0; i < notes.size();) {
    std::size_t end = i + 1;
    while (end < notes.size() && notes[end].Start == notes[i].Start) ++end;
    ++onsets;
    if (end - i > 1) ++chords;
    i = end;
  }
  return chords >= 2 && chords >= kLeastChordShare * onsets;
}

// How many onsets sound wider than one hand, and how many onsets there are.
std::pair<int, int> WideOnsets(const std::vector<TFileNote>& notes) {
  std::vector<std::size_t> byEnd(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) byEnd[i] = i;
  std::sort(byEnd.begin(), byEnd.end(),
            [&](std::size_t a, std::size_t b) { return notes[a].End < notes[b].End; });
  std::multiset<int> sounding;
  std::size_t ended = 0;
  int wide = 0;
  int onsets = 0;
  for (std::size_t i = 0; i < notes.size();) {
    const int start = notes[i].Start;
    // Notes that end exactly at this onset leave before the new ones enter, so notes that merely
    // touch are not measured together. One copy of the key is erased, not all, since a key may be
    // in the set twice.
    while (ended < byEnd.size() && notes[byEnd[ended]].End <= start) {
      const std::size_t gone = byEnd[ended++];
      if (notes[gone].Start < start) sounding.erase(sounding.find(notes[gone].Key));
    }
    for (; i < notes.size() && notes[i].Start == start; ++i) sounding.insert(notes[i].Key);
    ++onsets;
    if (*sounding.rbegin() - *sounding.begin() > kTwoHandsReach) ++wide;
  }
  return {wide, onsets};
}

}  // namespace

bool HasTwoHands(int program) {
  constexpr int kLastOrgan = 23;  // pianos, chromatic percussion and organs come first
  constexpr int kHarp = 46;
  return program <= kLastOrgan || program == kHarp;
}

THandSplit SplitHands(const std::vector<TFileNote>& notes) {
  THandSplit split;
  if (notes.empty()) return split;
  const auto [wide, onsets] = WideOnsets(notes);
  if (wide < 2 || wide < kWideShare * onsets || !StrikesChords(notes)) return split;

  split.Lower.assign(notes.size(), false);
  double upper = kUpperStart;
  double lower = kLowerStart;
  for (std::size_t i = 0; i < notes.size();) {
    std::size_t end = i;
    while (end < notes.size() && notes[end].Start == notes[i].Start) ++end;
    // Keys of a group are sorted: the part's notes are ordered by start, then key.
    const int low = notes[i].Key;
    const int high = notes[end - 1].Key;
    std::size_t firstUpper = i;
    if (high - low > kHandReach) {
      int widest = -1;
      for (std::size_t k = i + 1; k < end; ++k) {
        const int gap = notes[k].Key - notes[k - 1].Key;
        if (gap > widest) {
          widest = gap;
          firstUpper = k;
        }
      }
    } else {
      double mean = 0;
      for (std::size_t k = i; k < end; ++k) mean += notes[k].Key;
      mean /= static_cast<double>(end - i);
      firstUpper = std::abs(mean - lower) < std::abs(mean - upper) ? end : i;
    }
    auto follow = [&](double& centre, std::size_t from, std::size_t to) {
      if (from == to) return;
      double mean = 0;
      for (std::size_t k = from; k < to; ++k) mean += notes[k].Key;
      centre = (1 - kFollow) * centre + kFollow * mean / static_cast<double>(to - from);
    };
    for (std::size_t k = i; k < firstUpper; ++k) split.Lower[k] = true;
    follow(lower, i, firstUpper);
    follow(upper, firstUpper, end);
    i = end;
  }
  const auto lowerCount = std::count(split.Lower.begin(), split.Lower.end(), true);
  const auto least = kLeastHandShare * static_cast<double>(notes.size());
  split.TwoHands = static_cast<double>(lowerCount) >= least &&
                   static_cast<double>(notes.size()) - static_cast<double>(lowerCount) >= least;
  if (!split.TwoHands) split.Lower.clear();
  return split;
}

}  // namespace ql
