#pragma once

// The building blocks of the example songs: note, chord and signature records written field
// by field at the examples' revision, and the fonts the editor gives a new song.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "song_writer.h"

namespace ql::test::examples {

// The fonts a new song gets in the editor at staff size 16: the examples should look like
// the songs people have, not like the writer's neutral defaults.
inline std::vector<TFontSpec> EditorFonts() {
  const TFontSpec italicBold{"Times New Roman", 3, 10, 0};
  const TFontSpec bold{"Times New Roman", 1, 8, 0};
  const TFontSpec lyric{"Times New Roman", 0, 7, 0};
  const TFontSpec title{"Times New Roman", 1, 24, 0};
  const TFontSpec plain12{"Times New Roman", 0, 12, 0};
  const TFontSpec plain8{"Times New Roman", 0, 8, 0};
  std::vector<TFontSpec> fonts{italicBold, bold, lyric, title, plain12};
  fonts.resize(12, plain8);
  return fonts;
}

constexpr int kRev = 15;

enum : int { kWhole = 0, kHalf = 1, kQuarter = 2, kEighth = 3, kSixteenth = 4, k32nd = 5 };
enum : int { kSharp = 0, kFlat = 1, kNatural = 2, kNone = 5 };
enum : int { kUp = 1, kDown = 2 };
enum : int { kFirst = 1, kMiddle = 2, kEnd = 3 };
enum : int { kLetterA, kLetterB, kLetterC, kLetterD, kLetterE, kLetterF, kLetterG };
enum : int { kStandard = 0, kUpperGrand = 1, kLowerGrand = 2, kOrchestral = 3 };
// Item flags: bits 0-1 the visibility.
constexpr int kAlwaysVisible = 1;

inline int Letters(std::initializer_list<int> letters) {
  int bits = 0;
  for (int letter : letters) bits |= 1 << letter;
  return bits;
}

// A note record built field by field.
struct TN {
  explicit TN(int position, int duration = kQuarter) {
    F.Position = position;
    F.DurationCode = duration;
  }
  TN& Stem(int direction) {
    F.StemDirection = direction;
    return *this;
  }
  TN& Beam(int part) {
    F.BeamPart = part;
    return *this;
  }
  TN& Triplet(int part) {
    F.TripletPart = part;
    return *this;
  }
  TN& Acc(int accidental) {
    F.Accidental = accidental;
    return *this;
  }
  TN& With(int attributes) {
    F.AttributeWord |= attributes;
    return *this;
  }
  operator Bytes() const { return MusicNoteRecord(kRev, F); }
  TNoteFields F;
};

// A chord of notes at the positions, each with its accidental; stems as the chord's unless
// the note gives one (a split stem has the lowest note down and the highest up).
struct TC {
  TC(std::initializer_list<std::pair<int, int>> notes, int duration = kQuarter) {
    F.DurationCode = duration;
    for (const auto& [position, accidental] : notes)
      Members.push_back(TN(position, duration).Acc(accidental));
  }
  TC& Stem(int direction) {
    F.StemDirection = direction;
    return *this;
  }
  TC& Beam(int part) {
    F.BeamPart = part;
    return *this;
  }
  TC& With(int attributes) {
    F.AttributeWord |= attributes;
    return *this;
  }
  TC& Split() {
    Members.front().Stem(kDown);
    Members.back().Stem(kUp);
    return *this;
  }
  operator Bytes() const {
    TChordFields chord = F;
    for (const TN& note : Members) {
      TN member = note;
      // The chord's length and dots come from its notes.
      member.F.DurationCode = F.DurationCode;
      member.F.AttributeWord |= F.AttributeWord & (kFileDotted | kFileDoubleDotted);
      chord.Notes.push_back(member);
    }
    return ChordRecord(kRev, chord);
  }
  TChordFields F;
  std::vector<TN> Members;
};

inline Bytes Rest(int duration) {
  TRestFields rest;
  rest.DurationCode = duration;
  return RestNoteRecord(kRev, rest);
}

inline Bytes Bar(int style = 0, int repeatCount = 1) {
  return BarLineRecord(kRev, style, repeatCount);
}

inline Bytes Clef(int type, int octaveShift = 0) {
  return ClefRecord(kRev, {.ClefType = type, .OctaveWord = octaveShift});
}

inline Bytes Key(int sharps, int flats = 0) {
  return KeyRecord(kRev, {.Flats = flats, .Sharps = sharps});
}

inline Bytes Time(int beats, int beatValue, int style = 0) {
  return TimeSignatureRecord(kRev, {.Beats = beats, .BeatValue = beatValue, .StyleWord = style});
}

inline Bytes RestWithChord(int duration, const Bytes& chordPart) {
  TRestChordFields rest;
  rest.DurationCode = duration;
  rest.ChordPart = chordPart;
  return RestChordRecord(kRev, rest);
}

inline TExpressionFields Above(int position = -9) {
  TExpressionFields head;
  head.Position = position;
  return head;
}

// Marks that take no room of their own and stand at the next note, as engraved dynamics
// and pedal marks do.
inline TExpressionFields AtNextNote(int position) {
  TExpressionFields head;
  head.Position = position;
  head.PreserveWidth = false;
  head.Placement = 3;
  return head;
}

inline Bytes Dynamic(int level) {
  return DynamicLevelRecord(kRev, {.Head = AtNextNote(9), .Level = level});
}

inline Bytes Pedal(bool down) {
  return SustainPedalRecord(kRev, {.Head = AtNextNote(10), .PedalDown = down ? 1 : 0});
}

inline Bytes Lyrics(std::initializer_list<std::pair<int, std::string>> syllables) {
  return LyricsRecord(kRev, {LyricLineImage(syllables)});
}

}  // namespace ql::test::examples
