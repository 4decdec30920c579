#pragma once

#include <climits>
#include <vector>

namespace ql {

class TSMFData;

// One note as the file plays it, in ticks of 192 a quarter.
struct TFileNote {
  int Start = 0;
  int End = 0;
  int Key = 0;
  int Velocity = 0;
  int Played = 0;  // the length as played, kept when Start and End move onto a grid
};

// Puts notes in order by start, then key, notes of one start and key kept as they stood. The
// stages mostly leave the notes in order, and find them so without sorting them again.
void SortByStartAndKey(std::vector<TFileNote>& notes);

// The notes of one channel of one track, and the first program it asks for.
struct TFilePart {
  int Track = 0;
  int Channel = 0;
  int Program = -1;              // none
  std::vector<TFileNote> Notes;  // by start, then key
};

// The latest tick a note is read at. A file can place events as late as the largest tick;
// notes beyond this one are read here, so that every later step may move, snap and
// lengthen them by a few bars without leaving the range of an int.
constexpr int kLatestNoteTick = INT_MAX / 2;

// No staff of the conversion reaches this tick: it takes kConvertedItemLimit items at most,
// each a dotted whole at the longest, and the stages move a note by less than a few bars.
int ReadNotesEnd();

// Every channel of every track that plays notes, in track order and then channel order.
// Notes a staff could not hold are left out, so that no stage works for them: those that
// start from ReadNotesEnd() on, but for the few passages from the first of them, which the
// conversion still meets when it finds its staff full.
// A note struck again before it ended ends there; a note the track never ends ends with
// the track's last event (at kLatestNoteTick at the latest). A note with no length (its
// note-off stored just before it) keeps Start == End: the grid makes it one step long.
std::vector<TFilePart> CollectFileParts(const TSMFData& data);

}  // namespace ql
