#pragma once

// Small MIDI files for the readable conversion's tests: tracks of overlapping notes under a
// 4/4 conductor, converted readably.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "import/readable/readable_conversion.h"
#include "import_test_support.h"
#include "notation/score.h"
#include "recording_ui.h"

namespace ql::test::readable {

// A note of a made file: start and length in ticks of 192 a quarter.
struct TNote {
  uint32_t Start;
  int Key;
  uint32_t Length;
};

// One track of notes that may overlap, on one channel, after an optional name and program.
inline TSmfTrackWriter Track(const std::vector<TNote>& notes, int channel = 0, int program = -1,
                             const std::string& name = "") {
  struct TEdge {
    uint32_t Time;
    bool On;
    int Key;
  };
  std::vector<TEdge> edges;
  for (const TNote& note : notes) {
    edges.push_back({note.Start, true, note.Key});
    edges.push_back({note.Start + note.Length, false, note.Key});
  }
  std::stable_sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) {
    return a.Time != b.Time ? a.Time < b.Time : (!a.On && b.On);
  });
  TSmfTrackWriter track;
  if (!name.empty()) track.Text(0, 3, name);
  if (program >= 0)
    track.Event(0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
  uint32_t now = 0;
  for (const TEdge& edge : edges) {
    if (edge.On)
      track.NoteOn(edge.Time - now, channel, edge.Key, 90);
    else
      track.NoteOff(edge.Time - now, channel, edge.Key);
    now = edge.Time;
  }
  track.EndOfTrack();
  return track;
}

// Notes one after another, each `step` ticks after the last and `length` long.
inline std::vector<TNote> Line(const std::vector<int>& keys, uint32_t step, uint32_t length,
                               uint32_t start = 0) {
  std::vector<TNote> notes;
  for (const int key : keys) {
    notes.push_back({start, key, length});
    start += step;
  }
  return notes;
}

// A file of a conductor (4/4, and a key when one is given) and the tracks.
inline SmfBytes File(const std::vector<TSmfTrackWriter>& tracks, int sharps = 0,
                     bool keyGiven = true) {
  TSmfTrackWriter conductor;
  TimeSignature(conductor, 0, 4, 2);
  if (keyGiven) KeySignature(conductor, 0, sharps);
  conductor.EndOfTrack();
  std::vector<SmfBytes> chunks = {conductor.bytes()};
  for (const TSmfTrackWriter& track : tracks) chunks.push_back(track.bytes());
  return WriteSmf(1, 192, chunks);
}

struct TConverted {
  std::unique_ptr<TMusicScore> Score;
  int Staffs() const { return Score->StaffCount() - 1; }  // the conductor stands last
  const TMusicStaff& Staff(int i) const { return *Score->GetStaff(i); }
};

inline TConverted Readable(const SmfBytes& bytes) {
  TRecordingUi ui;
  return {ConvertReadable(*ParseSmf(bytes))};
}

}  // namespace ql::test::readable
