#pragma once

// Records of notes, rests, chords and rest-chords, type code included, laid out as a given
// format revision has them. Each record is built from the item's fields; the writer packs
// them into the words of that revision and drops what the revision does not carry. The
// noise fields are ORed into a word as they are, to show that a reader ignores those bits.

#include <optional>
#include <vector>

#include "song_writer.h"

namespace ql::test {

// Bits of the attribute word as files store them (not the order the model keeps them in).
enum TFileAttribute : int {
  kFileDoubleDotted = 1 << 0,  // revision 5 on
  kFileStaccato = 1 << 1,
  kFileDotted = 1 << 2,
  kFileTieIn = 1 << 3,
  kFileTieOut = 1 << 4,
  kFileAccent = 1 << 5,
  kFileChordMember = 1 << 6,
  kFileRestChordMember = 1 << 7,  // revision 4 on, like the two slur bits
  kFileSlurOut = 1 << 8,
  kFileSlurIn = 1 << 9,
  kFileTenuto = 1 << 10,  // revision 5 on, like the two carried bits
  kFileAttribute10 = 1 << 11,
  kFileAttribute11 = 1 << 12,
  kFileGrace = 1 << 13,            // revision 7 on
  kFileTieDirectionSet = 1 << 14,  // revision 10 on, like the slur direction
  kFileSlurDirectionSet = 1 << 15,
};

// What every note, rest, chord and rest-chord record starts with.
struct TSongNoteFields {
  int ItemFlags = 0;  // revision 10 on: bits 0-1 visibility, bits 3-4 colour
  int DurationCode = 2;
  int ExtraAccidentalSpacing = 0;  // revision 9 on, like the note spacing
  int ExtraNoteSpacing = 0;
  int BeamPart = 0;
  int TripletPart = 0;
  int StemDirection = 0;
  bool SlurDown = false;  // revision 4 on
  int LyricSyllable = 0;  // revision 13 on
  int OldSlurCode = 0;    // before revision 4: 1 out, 2 out and in, 3 in
  int AttributeWord = 0;  // TFileAttribute bits
  int DurationNoise = 0;
  int LayoutNoise = 0;
};

struct TNoteFields : TSongNoteFields {
  int Position = 0;
  int Accidental = 5;  // the model's values; before revision 5, None is stored as 3
  bool TieDown = false;
  int PitchNoise = 0;
  int Reserved = 0;
};

struct TRestFields : TSongNoteFields {
  int RestOffset = 0;  // revision 9 on, stored as the whole word
};

struct TChordFields : TNoteFields {
  int Reserved2 = 0;
  std::vector<Bytes> Notes;      // item records, each with its type code
  std::optional<int> NoteCount;  // the stored count; Notes.size() when not given
};

struct TRestChordFields : TRestFields {
  Bytes ChordPart;                  // an item record with its type code; empty for none
  std::optional<int> HasChordPart;  // the stored flag; whether ChordPart is given when not
};

Bytes MusicNoteRecord(int revision, const TNoteFields& note);
Bytes RestNoteRecord(int revision, const TRestFields& rest);
Bytes ChordRecord(int revision, const TChordFields& chord);
Bytes RestChordRecord(int revision, const TRestChordFields& restChord);

// A plain note record with the fields most tests vary.
Bytes MusicNoteRecord(int revision, int position, int stemDirection = 0, int durationCode = 2);

}  // namespace ql::test
