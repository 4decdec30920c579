/*
 * Adds up how many ticks each pitch class sounds, then scores those weights against a major and a
 * minor profile on each of the twelve tonics and keeps the best match as a signature. A later key
 * must score strictly higher to win, so ties go to the lower tonic, and to major on the same
 * tonic.
 */
#include "import/readable/key_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ql {

namespace {

constexpr int kPercussionChannel = 9;

constexpr std::array<double, 12> kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                  2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                  2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Pearson correlation of the weights with the profile, turned so that profile[0] falls on the
// tonic. Weights without spread, as when nothing sounds, give 0 instead of a division by zero.
double Correlation(const std::array<double, 12>& weights, const std::array<double, 12>& profile,
                   int tonic) {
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

}  // namespace

TEstimatedKey EstimateKey(const std::vector<TFilePart>& parts) {
  std::array<double, 12> weights{};
  for (const TFilePart& part : parts) {
    if (part.Channel == kPercussionChannel) continue;
    for (const TFileNote& note : part.Notes)
      weights[static_cast<std::size_t>(note.Key % 12)] += std::max(1, note.End - note.Start);
  }
  TEstimatedKey best;
  double bestScore = -2;
  for (int tonic = 0; tonic < 12; ++tonic) {
    const double major = Correlation(weights, kMajorProfile, tonic);
    const double minor = Correlation(weights, kMinorProfile, tonic);
    if (major > bestScore) {
      bestScore = major;
      best = {MajorKeySharps(tonic), false};
    }
    if (minor > bestScore) {
      bestScore = minor;
      // A minor key shares the signature of the major key three semitones up: A (9) leads to C
      // (0), no sharps.
      best = {MajorKeySharps((tonic + 3) % 12), true};
    }
  }
  if (bestScore <= 0) return {};
  return best;
}

}  // namespace ql
