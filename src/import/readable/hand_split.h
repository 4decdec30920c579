#pragma once

#include <vector>

#include "import/readable/file_notes.h"

namespace ql {

// Which hand plays each note of a part, when it is played by two.
struct THandSplit {
  bool TwoHands = false;
  std::vector<bool> Lower;  // per note, in the part's order
};

// Whether an instrument is played with two hands on one instrument, as keyboards, mallets
// and the harp are (General MIDI programs from 0; none counts as the piano).
bool HasTwoHands(int program);

// A part holds two hands when it often sounds wider than one hand reaches and strikes notes
// together now and then (a line of single notes stays whole, even where its notes ring on
// into a wide chord). Then each group
// of notes struck together goes to the hand whose recent notes lie nearer, so that the split
// point follows the music and a line moving through the middle stays with its hand; a group
// too wide for one hand is parted at its widest gap. notes: sorted by start.
THandSplit SplitHands(const std::vector<TFileNote>& notes);

}  // namespace ql
