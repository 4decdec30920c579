#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "perform/midi_buffer.h"
#include "session/practice/practice_settings.h"
#include "session/practice/practice_source.h"

namespace ql {

// The clicks of the count-in and the metronome: a side stick on the drum channel, louder on
// the first beat of a bar.
constexpr int kClickChannel = 9;
constexpr int kClickKeyFirstBeat = 76;
constexpr int kClickKeyOtherBeat = 77;
constexpr int kClickVelocityFirstBeat = 110;
constexpr int kClickVelocityOtherBeat = 80;
constexpr int kClickTicks = 24;

// One pass of the play range in what the engine plays: from Start (what the engine plays)
// the song's positions SourceStart to SourceEnd.
struct TPracticePass {
  int Start = 0;
  int SourceStart = 0;
  int SourceEnd = 0;
};

// How what the engine plays maps back to the song, for the highlight, the bar shown and a
// pause that resumes where it stopped.
struct TPracticeTimeline {
  int RangeStart = 0;
  int RangeEnd = 0;
  std::vector<TPracticePass> Passes;  // in order; the count-in is before the first
  int End = 0;                        // where the last pass ends

  // The song position playing at a position of the practice buffer; the range's start during
  // the count-in.
  int SourceTicks(int ticks) const;
  // The pass playing there, from 0.
  int PassAt(int ticks) const;
};

// Where a performance begins: the song position of the play cursor (inside the range, or the
// range's start is taken) and how many passes are left, counting the one it starts in.
struct TPracticeStart {
  std::optional<int> Ticks;
  std::optional<int> Passes;  // the settings' when not given
  bool CountIn = true;        // when the settings ask for one: a resume goes on without
};

// The play range of the settings in song positions, or why there is none (a bar the song
// does not have, a range that ends before it starts).
std::optional<TPracticeTimeline> PracticeRange(const TPracticeSource& source,
                                               const TPracticeSettings& settings,
                                               std::string* error);

// What the engine plays for the settings from a start, into a buffer the caller has emptied:
// what is in force at each pass's start first (program, controllers, pitch bend, tempo,
// pedal), then the range's events moved to their new times, every key still sounding and the
// pedal ended at the pass's end. The settings must have passed their checks and the range
// must exist (PracticeRange). Every setting at its default, from the song's start, gives the
// song's own events.
TPracticeTimeline BuildPractice(const TPracticeSource& source, const TPracticeSettings& settings,
                                const TPracticeStart& start, TMidiSongEventBuf& out);

// A performance that is played for ever is built this many passes at a time.
constexpr int kEndlessPasses = 64;

}  // namespace ql
