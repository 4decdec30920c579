#pragma once

#include <cstdint>
#include <vector>

namespace ql {

class TSMFData;

// A stretch of a staff written in triplets: three equal parts of its length (a half note, a
// quarter or an eighth). The notes reach the conversion with those parts standing at the
// first, second and third quarter of the span, on the binary grid; the formatting gives them
// their triplet lengths back.
struct TTripletSpan {
  int Start = 0;
  int Length = 0;
};
using TTripletSpans = std::vector<TTripletSpan>;

// What one staff of a converted MIDI file takes from the file.
struct TSMFImportInstructions {
  uint16_t ChannelMask = 0xFFFF;  // bit c: channel c goes to the staff
  // The source track. Wider than a byte so that a file of more than 256 tracks shows its
  // later tracks instead of repeating its first ones.
  uint16_t Track = 0;
  uint8_t HighKey = 127;
  uint8_t LowKey = 0;
  uint8_t Quantum = 5;         // duration code of the time grid: thirty-seconds
  uint8_t RestMergeLimit = 2;  // duration code of the longest rest a note may absorb
  bool ImportPedal = false;
  bool ImportPatches = false;
  bool BeamNotes = true;
  bool CompoundBeats = true;  // 6/8, 9/8, 12/8 ... beat in three note values
  // A note's end, or a new note's start, ends only the notes that end there: the others
  // sound on, tied into what follows, instead of being cut with it.
  bool TieLongerNotes = false;
  // A note off the beat that one plain length writes whole is not split at the beat.
  bool KeepSyncopations = false;
  // In 6/8, 9/8, 12/8 ... notes and rests are split so that each dotted beat shows, over
  // KeepSyncopations.
  bool ShowCompoundBeats = false;
  // By start, apart from each other, within bars; none in the exact conversion.
  TTripletSpans TripletSpans;
};

using TImportInstructionList = std::vector<TSMFImportInstructions>;

// The most note staffs one conversion makes. Every staff is padded to the longest and
// gets every time signature, so staffs cost memory whether or not they hold notes; past
// this many a file could exhaust memory, and the views could not select them anyway.
constexpr int kMaxImportedStaffs = 254;

// Appends one instruction per track with notes (per channel with splitByChannel), two
// when the chords of those notes span more than spanLimit semitones: one staff for the
// upper keys and one for the lower. Stops at kMaxImportedStaffs instructions in all and
// answers how many staffs it left out past them, so that the cut can be told.
int BuildImportInstructions(const TSMFData& data, bool splitByChannel, int spanLimit,
                            TImportInstructionList& list);

}  // namespace ql
