#include "import/readable/grid_phase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numbers>

#include "import/readable/onset_grid.h"

namespace ql {

namespace {

constexpr int kCoarseGrids[] = {192, 96, 48};  // quarter to sixteenth
// The most a passage moves: well under a sixteenth, so that every note is still written
// within a sixteenth of where it was played, and a rhythm that is really off the beat (a
// sixteenth or more) stays off it.
constexpr int kLargestShift = 40;

// The offset of the onsets from the grid's points, averaged around the step (an onset half
// a step late is as far from the point before as from the one after).
int SteadyOffset(const std::vector<int>& onsets, int grid) {
  double x = 0;
  double y = 0;
  for (int onset : onsets) {
    const double angle = 2 * std::numbers::pi * (onset % grid) / grid;
    x += std::cos(angle);
    y += std::sin(angle);
  }
  if (std::hypot(x, y) < 1e-9) return 0;  // no steady offset at all
  return static_cast<int>(std::lround(std::atan2(y, x) * grid / (2 * std::numbers::pi)));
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

}  // namespace

void ShiftOntoGrid(std::vector<TFileNote>& notes, bool percussion) {
  std::map<int, std::vector<int>> onsets;
  for (const TFileNote& note : notes) {
    std::vector<int>& passage = onsets[note.Start / kPassageTicks];
    if (passage.empty() || passage.back() != note.Start) passage.push_back(note.Start);
  }
  std::map<int, int> shifts;
  for (auto& [passage, times] : onsets) {
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (const int shift = PassageShift(times, percussion); shift != 0) shifts[passage] = shift;
  }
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
  std::stable_sort(notes.begin(), notes.end(), [](const TFileNote& a, const TFileNote& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Key < b.Key;
  });
}

}  // namespace ql
