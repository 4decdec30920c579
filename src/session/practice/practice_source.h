#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "perform/midi_buffer.h"
#include "session/practice/bar_map.h"

namespace ql {

class TMusicScore;

// A song as practice takes it apart: its song buffer's events in their order, with the staff
// each note comes from, the staffs' names and the bars in play order.
struct TPracticeSource {
  std::vector<TMidiEvent> Events;
  std::vector<int16_t> StaffOf;  // by event: the staff index, -1 for no staff's
  std::vector<std::string> StaffNames;
  TBarMap Bars;
  bool Overflowed = false;
};

// A song file's performance, each event with the staff that played it: the song buffer
// the performer fills, event for event.
TPracticeSource PracticeSourceOfScore(TMusicScore& score);

// A song buffer of its own events (a MIDI file's), with the score converted from it when
// there is one: each note is the staff's of its channel whose keys are nearest it.
TPracticeSource PracticeSourceOfEvents(const TMidiSongEventBuf& song, TMusicScore* score);

}  // namespace ql
