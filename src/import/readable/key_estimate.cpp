#include "import/readable/key_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ql {

namespace {

constexpr int kPercussionChannel = 9;

// Kostka-Payne: how often each degree sounds in major and minor music, from the tonic up.
constexpr std::array<double, 12> kMajorProfile = {0.748, 0.060, 0.488, 0.082, 0.670, 0.460,
                                                  0.096, 0.715, 0.104, 0.366, 0.057, 0.400};
constexpr std::array<double, 12> kMinorProfile = {0.712, 0.084, 0.474, 0.618, 0.049, 0.460,
                                                  0.105, 0.747, 0.404, 0.067, 0.133, 0.330};

// A bar is weighed with the ones on either side: enough notes to tell a key,
// few enough to follow a modulation.
constexpr std::size_t kBarsBefore = 1;
constexpr std::size_t kBarsAfter = 1;
// What a change of key signature costs, in fit summed over bars: a key must fit clearly
// better for several bars to be written.
constexpr double kChangeCost = 3.0;
constexpr std::size_t kShortestKeyBars = 8;
// The bass of the final chord names the tonic of the closing bars.
constexpr std::size_t kFinalBars = 4;
constexpr double kFinalWeight = 0.3;
// How much worse on average the file's key must fit than the best one to be set aside.
constexpr double kContradiction = 0.25;
// A held note counts for a whole note at most: a drone does not outweigh the tune.
constexpr int kLongestWeighed = 768;
// Past this many bars the file is one passage (a note at a far tick would make millions).
constexpr std::size_t kMostBars = 20000;

using TWeights = std::array<double, 12>;

double Correlation(const TWeights& weights, const std::array<double, 12>& profile, int tonic) {
  double meanW = 0;
  double meanP = 0;
  for (int i = 0; i < 12; ++i) {
    meanW += weights[static_cast<std::size_t>(i)] / 12;
    meanP += profile[static_cast<std::size_t>(i)] / 12;
  }
  double product = 0;
  double sumW = 0;
  double sumP = 0;
  for (int i = 0; i < 12; ++i) {
    const double w = weights[static_cast<std::size_t>((i + tonic) % 12)] - meanW;
    const double p = profile[static_cast<std::size_t>(i)] - meanP;
    product += w * p;
    sumW += w * w;
    sumP += p * p;
  }
  return sumW > 0 ? product / std::sqrt(sumW * sumP) : 0;
}

// Sharps of the major key on a pitch class (0 = C): G has one, F one flat; F sharp and G
// flat are written with six flats.
int MajorKeySharps(int tonic) {
  // Seven semitones make a fifth, and 7 is its own inverse modulo 12: D (2) gives 14 % 12 = 2
  // sharps, F (5) gives 11, returned as -1.
  const int fifths = tonic * 7 % 12;
  return fifths >= 6 ? fifths - 12 : fifths;
}

// The major tonic of a key signature, as the conversion writes it (beyond seven, modulo 7).
int SignatureTonic(int sharps) {
  if (sharps > 7 || sharps < -7) sharps %= 7;
  return ((sharps * 7) % 12 + 12) % 12;
}

// Each bar's fit of every key signature, by the tonic of its major key: the better of that
// major key and its relative minor.
struct TBarFits {
  std::vector<int> Starts;
  std::vector<TWeights> Major;
  std::vector<TWeights> Minor;  // the relative minor's, by its major's tonic
  std::vector<bool> Sounds;
  std::vector<TWeights> Own;  // each bar's own notes
  // How a bar's own notes fit a key signature, without the bars around.
  double OwnFit(std::size_t bar, int tonic) const {
    return std::max(Correlation(Own[bar], kMajorProfile, tonic),
                    Correlation(Own[bar], kMinorProfile, (tonic + 9) % 12));
  }
  double Fit(std::size_t bar, int tonic) const {
    const auto t = static_cast<std::size_t>(tonic);
    return std::max(Major[bar][t], Minor[bar][t]);
  }
};

std::vector<int> BarStarts(const TFileMeters& meters, int last) {
  std::vector<int> starts;
  const std::vector<TBarMeter>& bars = meters.Bars;
  for (std::size_t m = 0; m < bars.size() && starts.size() < kMostBars; ++m) {
    const long long until =
        m + 1 < bars.size() ? bars[m + 1].Start : static_cast<long long>(last) + 1;
    const int length = std::max(1, bars[m].Length);
    for (long long at = bars[m].Start; at < until && starts.size() < kMostBars; at += length)
      starts.push_back(static_cast<int>(at));
  }
  if (starts.empty() || starts.front() > 0) starts.insert(starts.begin(), 0);
  return starts;
}

TBarFits FitBars(const std::vector<TFilePart>& parts, const TFileMeters& meters) {
  int last = 0;
  for (const TFilePart& part : parts)
    if (part.Channel != kPercussionChannel && !part.Notes.empty())
      last = std::max(last, part.Notes.back().Start);
  TBarFits fits;
  fits.Starts = BarStarts(meters, last);
  const std::size_t count = fits.Starts.size();
  std::vector<TWeights> bars(count, TWeights{});
  int finalStart = -1;
  int finalBass = 0;
  for (const TFilePart& part : parts) {
    if (part.Channel == kPercussionChannel) continue;
    for (const TFileNote& note : part.Notes) {
      const auto after = std::upper_bound(fits.Starts.begin(), fits.Starts.end(), note.Start);
      const auto bar = static_cast<std::size_t>(
          std::max<std::ptrdiff_t>(0, std::distance(fits.Starts.begin(), after) - 1));
      const int length = std::clamp(note.End - note.Start, 1, kLongestWeighed);
      bars[bar][static_cast<std::size_t>(note.Key % 12)] += length;
      if (note.Start > finalStart || (note.Start == finalStart && note.Key < finalBass)) {
        finalStart = note.Start;
        finalBass = note.Key;
      }
    }
  }
  fits.Own = bars;
  fits.Major.assign(count, TWeights{});
  fits.Minor.assign(count, TWeights{});
  fits.Sounds.assign(count, false);
  for (std::size_t b = 0; b < count; ++b) {
    TWeights window{};
    const std::size_t from = b >= kBarsBefore ? b - kBarsBefore : 0;
    const std::size_t to = std::min(count, b + kBarsAfter + 1);
    for (std::size_t w = from; w < to; ++w)
      for (std::size_t pc = 0; pc < 12; ++pc) window[pc] += bars[w][pc];
    fits.Sounds[b] = std::any_of(bars[b].begin(), bars[b].end(), [](double w) { return w > 0; });
    const bool closing = b + kFinalBars >= count;
    for (int tonic = 0; tonic < 12; ++tonic) {
      const int minorTonic = (tonic + 9) % 12;
      double major = Correlation(window, kMajorProfile, tonic);
      double minor = Correlation(window, kMinorProfile, minorTonic);
      if (closing && finalStart >= 0) {
        if (finalBass % 12 == tonic) major += kFinalWeight;
        if (finalBass % 12 == minorTonic) minor += kFinalWeight;
      }
      fits.Major[b][static_cast<std::size_t>(tonic)] = major;
      fits.Minor[b][static_cast<std::size_t>(tonic)] = minor;
    }
  }
  return fits;
}

// The key signature of each bar (by its major tonic) that fits best over the whole, each
// change paying its cost.
std::vector<int> BestPath(const TBarFits& fits) {
  const std::size_t count = fits.Starts.size();
  std::vector<std::array<uint8_t, 12>> from(count);
  std::array<double, 12> total{};
  for (std::size_t b = 0; b < count; ++b) {
    const auto best = std::max_element(total.begin(), total.end());
    const double switched = *best - kChangeCost;
    std::array<double, 12> next{};
    for (std::size_t t = 0; t < 12; ++t) {
      const bool stay = total[t] >= switched;
      from[b][t] = static_cast<uint8_t>(stay ? t : static_cast<std::size_t>(best - total.begin()));
      next[t] = (stay ? total[t] : switched) + fits.Fit(b, static_cast<int>(t));
    }
    total = next;
  }
  std::vector<int> path(count);
  auto at = static_cast<std::size_t>(std::max_element(total.begin(), total.end()) - total.begin());
  for (std::size_t b = count; b-- > 0;) {
    path[b] = static_cast<int>(at);
    at = from[b][at];
  }
  return path;
}

struct TRegion {
  std::size_t First = 0;
  std::size_t End = 0;  // past the last bar
  int Tonic = 0;
};

std::vector<TRegion> Regions(const std::vector<int>& path) {
  std::vector<TRegion> regions;
  for (std::size_t b = 0; b < path.size(); ++b) {
    if (regions.empty() || regions.back().Tonic != path[b])
      regions.push_back({b, b + 1, path[b]});
    else
      regions.back().End = b + 1;
  }
  return regions;
}

// A region too short for a key of its own takes the key of the neighbour that fits it better.
void JoinShortRegions(std::vector<TRegion>& regions, const TBarFits& fits) {
  const auto fitOver = [&](const TRegion& region, int tonic) {
    double sum = 0;
    for (std::size_t b = region.First; b < region.End; ++b) sum += fits.Fit(b, tonic);
    return sum;
  };
  for (;;) {
    std::size_t shortest = regions.size();
    for (std::size_t r = 0; r < regions.size() && regions.size() > 1; ++r)
      if (regions[r].End - regions[r].First < kShortestKeyBars &&
          (shortest == regions.size() ||
           regions[r].End - regions[r].First < regions[shortest].End - regions[shortest].First))
        shortest = r;
    if (shortest == regions.size()) return;
    TRegion& region = regions[shortest];
    const bool toPrevious = shortest + 1 == regions.size() ||
                            (shortest > 0 && fitOver(region, regions[shortest - 1].Tonic) >=
                                                 fitOver(region, regions[shortest + 1].Tonic));
    if (toPrevious) {
      regions[shortest - 1].End = region.End;
    } else {
      regions[shortest + 1].First = region.First;
    }
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(shortest));
    // Neighbours that now share a key are one region.
    for (std::size_t r = 1; r < regions.size();) {
      if (regions[r].Tonic == regions[r - 1].Tonic) {
        regions[r - 1].End = regions[r].End;
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(r));
      } else {
        ++r;
      }
    }
  }
}

// A change found over windows of bars may come a bar early: it moves to the first bar whose
// own notes fit the new key at least as well as the old one.
void SettleChanges(std::vector<TRegion>& regions, const TBarFits& fits) {
  for (std::size_t r = 1; r < regions.size(); ++r) {
    TRegion& before = regions[r - 1];
    TRegion& region = regions[r];
    while (region.End - region.First > 1 && fits.Sounds[region.First] &&
           fits.OwnFit(region.First, region.Tonic) < fits.OwnFit(region.First, before.Tonic)) {
      ++region.First;
      ++before.End;
    }
  }
}

}  // namespace

std::vector<TKeyChange> EstimateKeys(const std::vector<TFilePart>& parts,
                                     const TFileMeters& meters) {
  const TBarFits fits = FitBars(parts, meters);
  if (std::none_of(fits.Sounds.begin(), fits.Sounds.end(), [](bool s) { return s; })) return {{}};
  std::vector<TRegion> regions = Regions(BestPath(fits));
  JoinShortRegions(regions, fits);
  SettleChanges(regions, fits);
  std::vector<TKeyChange> changes;
  for (const TRegion& region : regions) {
    const auto t = static_cast<std::size_t>(region.Tonic);
    double major = 0;
    double minor = 0;
    for (std::size_t b = region.First; b < region.End; ++b) {
      major += fits.Major[b][t];
      minor += fits.Minor[b][t];
    }
    const int tick = changes.empty() ? 0 : fits.Starts[region.First];
    changes.push_back({tick, {MajorKeySharps(region.Tonic), minor > major}});
  }
  return changes;
}

bool ContradictsFileKeys(const std::vector<TFilePart>& parts, const TFileMeters& meters,
                         const std::vector<TFileKey>& fileKeys) {
  const TBarFits fits = FitBars(parts, meters);
  std::vector<TFileKey> keys = fileKeys;
  std::stable_sort(keys.begin(), keys.end(),
                   [](const TFileKey& a, const TFileKey& b) { return a.Tick < b.Tick; });
  double shortfall = 0;
  std::size_t sounding = 0;
  std::size_t next = 0;
  int tonic = 0;  // C major until the file says otherwise
  for (std::size_t b = 0; b < fits.Starts.size(); ++b) {
    for (; next < keys.size() && keys[next].Tick <= fits.Starts[b]; ++next)
      tonic = SignatureTonic(keys[next].Sharps);
    if (!fits.Sounds[b]) continue;
    double best = fits.Fit(b, 0);
    for (int t = 1; t < 12; ++t) best = std::max(best, fits.Fit(b, t));
    shortfall += best - fits.Fit(b, tonic);
    ++sounding;
  }
  // A few bars are too few to overrule the file.
  return sounding >= kShortestKeyBars && shortfall / static_cast<double>(sounding) > kContradiction;
}

}  // namespace ql
