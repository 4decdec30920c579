#pragma once

// Small MIDI files for the readable conversion's tests: tracks of overlapping notes under a
// conductor, converted readably, and the converted staffs' notes read back as text.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "import/readable/readable_conversion.h"
#include "import_test_support.h"
#include "notation/item.h"
#include "notation/score.h"
#include "notation/song_note.h"
#include "notation/staff.h"
#include "perform/sounding_items.h"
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

// A conductor of one time signature, and a key when one is given.
inline TSmfTrackWriter Conductor(int beats = 4, int beatPower = 2, int sharps = 0,
                                 bool keyGiven = true) {
  TSmfTrackWriter conductor;
  TimeSignature(conductor, 0, beats, beatPower);
  if (keyGiven) KeySignature(conductor, 0, sharps);
  conductor.EndOfTrack();
  return conductor;
}

// A file of a conductor (4/4, and a key when one is given) and the tracks.
inline SmfBytes File(const std::vector<TSmfTrackWriter>& tracks, int sharps = 0,
                     bool keyGiven = true) {
  std::vector<SmfBytes> chunks = {Conductor(4, 2, sharps, keyGiven).bytes()};
  for (const TSmfTrackWriter& track : tracks) chunks.push_back(track.bytes());
  return WriteSmf(1, 192, chunks);
}

// A file of one track of notes, which may overlap, on one channel, under a conductor of one
// time signature (4/4 unless given) in C major.
inline SmfBytes OneTrackFile(const std::vector<TNote>& notes, int beats = 4, int beatPower = 2,
                             int channel = 0) {
  return WriteSmf(1, 192, {Conductor(beats, beatPower).bytes(), Track(notes, channel).bytes()});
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

// The staff's notes and rests in order: "60:192" a note, "60,64:96" a chord (keys from low
// to high), "48/384" a chord's note of a length of its own (a second voice), "~" after a key
// or a note that ties on, "r48" a rest, "|" a bar line, and with
// clefChanges "C1" a clef change to that clef type after the first clef.
inline std::string Notes(const TMusicStaff& staff, bool clefChanges = true) {
  const std::vector<TSoundingItem> items = SoundingItems(staff);
  std::string text;
  bool firstClef = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TSoundingItem& item = items[i];
    const TNotatedItem& notated = *staff.GetItem(static_cast<int>(i) + 1);
    std::string word;
    if (item.Type == kClefItem) {
      if (!firstClef && clefChanges) word = "C" + std::to_string(item.Clef);
      firstClef = false;
    } else if (item.Type == kBarLineItem) {
      word = "|";
    } else if (item.Type == kRestNoteItem) {
      word = "r" + std::to_string(item.Ticks);
    } else if (item.Pitched) {
      for (std::size_t n = 0; n < item.Keys.size(); ++n) {
        if (n) word += ",";
        word += std::to_string(item.Keys[n]);
        const TMusicNote& note = *notated.GetNote(static_cast<int>(n));
        if (note.GetDuration() != item.Ticks) word += "/" + std::to_string(note.GetDuration());
        if (note.HasAttribute(TSongNote::TieOut)) word += "~";
      }
      word += ":" + std::to_string(item.Ticks);
    }
    if (word.empty()) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// Bar number n (from 1) of notes written as Notes writes them; empty past the last bar.
inline std::string BarOf(const std::string& notes, int number) {
  const std::string all = notes + " ";
  std::size_t from = 0;
  for (int bar = 1; bar < number; ++bar) {
    from = all.find("| ", from);
    if (from == std::string::npos) return {};
    from += 2;
  }
  const std::size_t end = all.find(" |", from);
  return all.substr(from, end == std::string::npos ? all.size() - 1 - from : end - from);
}

// Bar number n (from 1) of the staff's notes.
inline std::string Bar(const TMusicStaff& staff, int number) {
  return BarOf(Notes(staff), number);
}

// The staff's notes, rests and bar lines in order: "60:64t" a note of 64 ticks written as a
// triplet, "60,64:96" a chord, "~" after a key that ties on, "r48" a rest, "|" a bar line.
inline std::string TripletNotes(const TMusicStaff& staff) {
  std::string text;
  for (const TSoundingItem& item : SoundingItems(staff)) {
    std::string word;
    if (item.Type == kBarLineItem) {
      word = "|";
    } else if (item.Durational) {
      if (!item.Pitched) word = "r";
      for (std::size_t n = 0; n < item.Keys.size(); ++n) {
        if (n) word += ',';
        word += std::to_string(item.Keys[n]);
      }
      if (item.TieOut) word += "~";
      if (item.Pitched) word += ':';
      word += std::to_string(item.Ticks);
      if (item.Triplet) word += 't';
    }
    if (word.empty()) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

}  // namespace ql::test::readable
