#pragma once

// Small MIDI files in memory and what the conversion makes of them.

#include <memory>
#include <string>
#include <vector>

#include "../midifile/smf_test_support.h"
#include "import/import_instructions.h"
#include "import/import_progress.h"
#include "import/midi_to_notation.h"
#include "notation/chord.h"
#include "notation/score.h"
#include "notation/staff.h"

namespace ql::test {

inline std::unique_ptr<TSMFData> ParseSmf(const SmfBytes& bytes) {
  return std::move(ReadBytes(bytes).Data);
}

inline TSmfTrackWriter& TimeSignature(TSmfTrackWriter& track, uint32_t delta, int beats,
                                      int power) {
  return track.Meta(delta, 0x58, {static_cast<uint8_t>(beats), static_cast<uint8_t>(power), 24, 8});
}

inline TSmfTrackWriter& KeySignature(TSmfTrackWriter& track, uint32_t delta, int sharps) {
  return track.Meta(delta, 0x59, {static_cast<uint8_t>(static_cast<int8_t>(sharps)), 0});
}

// One note at a time: (delta before the note on, key, length), at 192 ticks a quarter.
struct TPlayedNote {
  uint32_t Delta;
  int Key;
  uint32_t Length;
};

inline TSmfTrackWriter Melody(const std::vector<TPlayedNote>& notes, int channel = 0) {
  TSmfTrackWriter track;
  for (const TPlayedNote& note : notes)
    track.NoteOn(note.Delta, channel, note.Key, 100).NoteOff(note.Length, channel, note.Key);
  track.EndOfTrack();
  return track;
}

// A staff converted raw (no formatting) from the file's first track.
inline std::unique_ptr<TMusicStaff> RawStaff(const TSMFData& data,
                                             const TSMFImportInstructions& instruction = {},
                                             int keySpelling = 0) {
  TImportProgress progress(1);
  return BuildStaff(data, instruction, keySpelling, progress);
}

// Items between the boundary bar lines, described compactly: "r192" a rest, "n6:192~" a
// note at position 6 tied on, "c6,3:96" a chord, "K", "T", "|" and so on for the rest.
inline std::string Describe(const TNotatedItem& item) {
  const auto* note = dynamic_cast<const TSongNote*>(&item);
  switch (item.GetItemType()) {
    case kRestNoteItem:
      return "r" + std::to_string(item.GetDuration());
    case kMusicNoteItem:
    case kChordItem: {
      std::string text = item.GetItemType() == kChordItem ? "c" : "n";
      for (int i = item.GetNoteCount() - 1; i >= 0; --i)
        text += std::to_string(item.GetNote(i)->Position) + (i ? "," : "");
      text += ":" + std::to_string(item.GetDuration());
      if (note->HasAttribute(TSongNote::TieOut)) text += "~";
      return text;
    }
    case kBarLineItem:
      return "|";
    case kClefItem:
      return "C";
    case kKeyItem:
      return "K";
    case kTimeSignatureItem:
      return "T";
    case kTempoItem:
      return "Q";
    case kSustainPedalItem:
      return "P";
    case kPatchItem:
      return "I";
    default:
      return "?" + std::to_string(item.GetItemType());
  }
}

inline std::string Describe(const TMusicStaff& staff) {
  std::string text;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    if (i > 1) text += ' ';
    text += Describe(*staff.GetItem(i));
  }
  return text;
}

}  // namespace ql::test
