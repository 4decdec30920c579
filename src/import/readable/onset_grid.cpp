#include "import/readable/onset_grid.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "midirecords/song_ticks.h"

namespace ql {

namespace {

constexpr int kGridSteps[] = {kTicksPerQuarter, kTicksPerQuarter / 2, kTicksPerQuarter / 4,
                              kTicksPerQuarter / 8};  // quarter to thirty-second
constexpr int kFinestGrid = 24;
constexpr double kOnGridShare = 0.9;
constexpr int kPercussionLength = kTicksPerQuarter;
constexpr int kStaccatoGap = kTicksPerQuarter;
// Snapped times stay clear of the largest tick, so that lengths added to them still fit.
constexpr long long kLatestTick = INT_MAX - 4 * 768;

int Snap(long long tick, int grid) {
  const long long snapped = (tick + grid / 2) / grid * grid;
  return static_cast<int>(std::clamp(snapped, 0LL, kLatestTick));
}

// Notes as played deviate from the grid by up to a quarter of a step, where the next finer
// grid begins. Drums are felt on coarse grids and played looser around them: a third.
int Tolerance(int grid, bool percussion) {
  return percussion ? grid / 3 : grid / 4;
}

bool Fits(const std::vector<int>& onsets, int grid, bool percussion) {
  if (grid <= kFinestGrid) return true;
  const int tolerance = Tolerance(grid, percussion);
  std::size_t near = 0;
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    const int onset = onsets[i];
    if (std::abs(onset - Snap(onset, grid)) <= tolerance) ++near;
    // Triplets, ornaments and other finer divisions would merge into one point.
    if (i > 0 && Snap(onsets[i - 1], grid) == Snap(onset, grid) &&
        onset - onsets[i - 1] >= grid / 4)
      return false;
  }
  return static_cast<double>(near) >= kOnGridShare * static_cast<double>(onsets.size());
}

}  // namespace

TPassageGrids ChoosePassageGrids(const std::vector<TFileNote>& notes, bool percussion,
                                 const TFileBeats& beats) {
  std::map<int, std::vector<int>> onsets;
  for (const TFileNote& note : notes) {
    std::vector<int>& passage = onsets[note.Start / kPassageTicks];
    if (passage.empty() || passage.back() != note.Start) passage.push_back(note.Start);
  }
  TPassageGrids grids;
  for (auto& [passage, times] : onsets) {
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    int grid = OnsetGrid(times, percussion);
    if (const int division = beats.CompoundDivision(passage * kPassageTicks); division > 0)
      grid = std::min(grid, division);
    grids[passage] = grid;
  }
  return grids;
}

int OnsetGrid(const std::vector<int>& onsets, bool percussion) {
  for (int grid : kGridSteps)
    if (Fits(onsets, grid, percussion)) return grid;
  return kFinestGrid;
}

int GridAt(const TPassageGrids& grids, int tick) {
  if (grids.empty()) return kFinestGrid;
  auto after = grids.upper_bound(tick / kPassageTicks);
  if (after == grids.begin()) return after->second;
  return std::prev(after)->second;
}

void SnapToGrids(std::vector<TFileNote>& notes, const TPassageGrids& grids) {
  for (TFileNote& note : notes) {
    const int grid = GridAt(grids, note.Start);
    note.Start = Snap(note.Start, grid);
    note.End = std::max(Snap(note.End, GridAt(grids, note.End)), note.Start + grid);
  }
  SortAndJoin(notes);
}

void SortAndJoin(std::vector<TFileNote>& notes) {
  SortByStartAndKey(notes);
  // One key struck twice on one point is one note, as long as the longer.
  std::vector<TFileNote> kept;
  kept.reserve(notes.size());
  for (const TFileNote& note : notes) {
    if (!kept.empty() && kept.back().Start == note.Start && kept.back().Key == note.Key) {
      kept.back().End = std::max(kept.back().End, note.End);
      continue;
    }
    kept.push_back(note);
  }
  notes = std::move(kept);
}

void EndOverlaps(std::vector<TFileNote>& notes, const TPassageGrids& grids, bool percussion) {
  // Notes struck together and let go nearly together (as played octaves are) end together.
  for (std::size_t i = 0; i < notes.size();) {
    std::size_t end = i;
    int latest = 0;
    while (end < notes.size() && notes[end].Start == notes[i].Start)
      latest = std::max(latest, notes[end++].End);
    const int slack = std::min(GridAt(grids, notes[i].Start), (latest - notes[i].Start) / 3);
    for (std::size_t k = i; k < end; ++k)
      if (latest - notes[k].End <= slack) notes[k].End = latest;
    i = end;
  }

  // Each distinct onset, and the latest end of the notes struck there.
  std::vector<int> onsets;
  std::vector<int> onsetEnds;
  for (const TFileNote& note : notes) {
    if (onsets.empty() || onsets.back() != note.Start) {
      onsets.push_back(note.Start);
      onsetEnds.push_back(note.End);
    }
    onsetEnds.back() = std::max(onsetEnds.back(), note.End);
  }
  std::vector<int> lastOfKey(128, -1);
  auto next = onsets.begin();  // the first onset after the note's start: the notes are in order
  for (std::size_t i = 0; i < notes.size(); ++i) {
    TFileNote& note = notes[i];
    int& previous = lastOfKey[static_cast<std::size_t>(note.Key & 0x7F)];
    if (previous >= 0) {
      TFileNote& before = notes[static_cast<std::size_t>(previous)];
      before.End = std::min(before.End, note.Start);
    }
    previous = static_cast<int>(i);
    while (next != onsets.end() && *next <= note.Start) ++next;
    if (percussion) {
      const int until = next == onsets.end() ? note.Start + kPercussionLength : *next;
      note.End = std::min(until, note.Start + kPercussionLength);
      continue;
    }
    if (next == onsets.end()) continue;
    // A gap shorter than the note before it and than a quarter is staccato, not a rest.
    const int gap = *next - note.End;
    if (gap > 0 && gap < note.End - note.Start && gap < kStaccatoGap) note.End = *next;
    if (note.End <= *next) continue;
    // A note held through the whole of what is struck next is a second voice and keeps its
    // length; one let go before that only overlapped (legato) and ends where the next starts.
    const int nextEnd = onsetEnds[static_cast<std::size_t>(next - onsets.begin())];
    if (note.End - *next <= GridAt(grids, note.Start) / 2 || note.End < nextEnd) note.End = *next;
  }
}

}  // namespace ql
