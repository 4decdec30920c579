#include "import/readable/grid_phase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numbers>

#include "import/readable/onset_grid.h"
#include "import/readable/triplet_grid.h"
#include "midirecords/song_ticks.h"

namespace ql {

namespace {

constexpr int kCoarseGrids[] = {kTicksPerQuarter, kTicksPerQuarter / 2,
                                kTicksPerQuarter / 4};  // quarter to sixteenth
// The most a passage moves: well under a sixteenth, so that every note is still written
// within a sixteenth of where it was played, and a rhythm that is really off the beat (a
// sixteenth or more) stays off it.
constexpr int kLargestShift = 40;
// The steps of triplets: a quarter's, an eighth's and a sixteenth's.
constexpr int kTripletSteps[] = {128, 64, 32};
// How closely a passage's onsets gather around their offset from a step of triplets (the
// length of their mean direction on its circle) before the offset counts as steady: played
// triplets scatter a few ticks around it, a mixed rhythm's onsets spread round the circle.
constexpr double kSteadyGathering = 0.8;

struct TOffset {
  int Ticks = 0;
  double Gathering = 0;  // 1 when every onset lies at the offset, 0 when they spread evenly
};

// The offset of the onsets from the grid's points, averaged around the step (an onset half
// a step late is as far from the point before as from the one after).
TOffset MeanOffset(const std::vector<int>& onsets, int grid) {
  double x = 0;
  double y = 0;
  for (int onset : onsets) {
    const double angle = 2 * std::numbers::pi * (onset % grid) / grid;
    x += std::cos(angle);
    y += std::sin(angle);
  }
  const double length = std::hypot(x, y);
  if (length < 1e-9) return {};  // no steady offset at all
  return {static_cast<int>(std::lround(std::atan2(y, x) * grid / (2 * std::numbers::pi))),
          length / static_cast<double>(onsets.size())};
}

int SteadyOffset(const std::vector<int>& onsets, int grid) {
  return MeanOffset(onsets, grid).Ticks;
}

// The shift that puts the onsets on a grid coarser than their own, or 0.
int PassageShift(const std::vector<int>& onsets, bool percussion) {
  const int own = OnsetGrid(onsets, percussion);
  std::vector<int> shifted(onsets.size());
  for (int grid : kCoarseGrids) {
    if (grid <= own) break;
    const int offset = SteadyOffset(onsets, grid);
    if (offset == 0 || std::abs(offset) > kLargestShift) continue;
    if (onsets.front() < offset) continue;  // nothing moves before the start
    std::transform(onsets.begin(), onsets.end(), shifted.begin(),
                   [&](int onset) { return onset - offset; });
    if (OnsetGrid(shifted, percussion) >= grid) return offset;
  }
  return 0;
}

// The shift that lets more of the onsets be read as triplets, or 0.
int TripletShift(const std::vector<int>& onsets, const TFileMeters& meters) {
  // Most passages hold no steady offset: their own triplets are read only when one does.
  long long best = -1;
  int bestShift = 0;
  std::vector<int> shifted(onsets.size());
  for (int step : kTripletSteps) {
    const TOffset offset = MeanOffset(onsets, step);
    if (offset.Ticks == 0 || std::abs(offset.Ticks) > kLargestShift) continue;
    if (offset.Gathering < kSteadyGathering || onsets.front() < offset.Ticks) continue;
    if (best < 0) best = TripletTicks(onsets, meters);
    std::transform(onsets.begin(), onsets.end(), shifted.begin(),
                   [&](int onset) { return onset - offset.Ticks; });
    if (const long long ticks = TripletTicks(shifted, meters); ticks > best) {
      best = ticks;
      bestShift = offset.Ticks;
    }
  }
  return bestShift;
}

// Each passage's distinct onsets, sorted, by passage number.
std::map<int, std::vector<int>> PassageOnsets(const std::vector<TFileNote>& notes) {
  std::map<int, std::vector<int>> onsets;
  for (const TFileNote& note : notes) {
    std::vector<int>& passage = onsets[note.Start / kPassageTicks];
    if (passage.empty() || passage.back() != note.Start) passage.push_back(note.Start);
  }
  for (auto& [passage, times] : onsets) {
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
  }
  return onsets;
}

// Moves the notes of each passage in shifts (by passage number) earlier by its shift.
void ShiftPassages(std::vector<TFileNote>& notes, const std::map<int, int>& shifts) {
  if (shifts.empty()) return;
  for (TFileNote& note : notes) {
    const auto found = shifts.find(note.Start / kPassageTicks);
    if (found == shifts.end()) continue;
    const auto moved = [&](int tick) {
      return static_cast<int>(std::clamp(static_cast<long long>(tick) - found->second, 0LL,
                                         static_cast<long long>(INT_MAX)));
    };
    note.Start = moved(note.Start);
    note.End = std::max(moved(note.End), note.Start);
  }
  SortByStartAndKey(notes);
}

}  // namespace

void ShiftOntoGrid(std::vector<TFileNote>& notes, bool percussion) {
  std::map<int, int> shifts;
  for (const auto& [passage, times] : PassageOnsets(notes))
    if (const int shift = PassageShift(times, percussion); shift != 0) shifts[passage] = shift;
  ShiftPassages(notes, shifts);
}

void ShiftOntoTriplets(std::vector<TFileNote>& notes, const TFileMeters& meters) {
  std::map<int, int> shifts;
  for (const auto& [passage, times] : PassageOnsets(notes))
    if (const int shift = TripletShift(times, meters); shift != 0) shifts[passage] = shift;
  ShiftPassages(notes, shifts);
}

}  // namespace ql
