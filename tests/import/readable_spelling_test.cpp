#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/cursors.h"
#include "notation/song_note.h"
#include "notation/staff.h"
#include "perform/pitch.h"
#include "readable_files.h"

namespace ql::test {
namespace {

using namespace readable;

// The staff's pitched items as they are written: note names from low to high ("C E G#"),
// items apart by " | ", each a letter and the accidental it reads with (shown or in force).
std::string Written(const TMusicStaff& staff) {
  static constexpr int kNatural[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  std::string text;
  TAuditNtnIdx cursor(const_cast<TMusicStaff*>(&staff));
  cursor.Restart();
  for (;;) {
    const TNotatedItem* item = cursor.Current;
    if (item && item->HasPitches()) {
      if (!text.empty()) text += " | ";
      for (int n = 0; n < item->GetNoteCount(); ++n) {
        const TMusicNote& note = *item->GetNote(n);
        const int letter = NoteLetter(cursor.State, note.Position);
        const int key = MidiKey(cursor.State, note.Position, note.Accidental);
        const int off = ((key - kNatural[letter]) % 12 + 12) % 12;
        if (n) text += ' ';
        text += static_cast<char>('A' + letter);
        text += off == 1 ? "#" : off == 11 ? "b" : off == 2 ? "##" : off == 10 ? "bb" : "";
      }
    }
    if (!cursor.CanMove(1)) break;
    cursor.Next();
  }
  return text;
}

TEST(ReadableSpelling, ChordsAreSpelledInTheirUsualIntervals) {
  const struct {
    const char* Name;
    int Sharps;
    std::vector<int> Keys;
    const char* Written;
  } kCases[] = {
      {"a minor triad in C major takes E flat, not D sharp", 0, {60, 63, 67}, "C Eb G"},
      {"a minor triad on F", 0, {65, 68, 72}, "F Ab C"},
      {"a major triad on E in F major takes G sharp", -1, {64, 68, 71}, "E G# B"},
      {"a major triad on D among flats", -2, {62, 66, 69}, "D F# A"},
      {"an augmented triad among sharps keeps its sharp", 2, {60, 64, 68}, "C E G#"},
      {"a seventh chord on C in G major", 1, {60, 64, 67, 70}, "C E G Bb"},
      {"one note in two octaves is written one way", 0, {56, 67, 68}, "Ab G Ab"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<TNote> chord;
    for (const int key : c.Keys) chord.push_back({0, key, 768});
    const readable::TConverted converted = Readable(File({Track(chord)}, c.Sharps));
    EXPECT_EQ(Written(converted.Staff(0)), c.Written);
  }
}

TEST(ReadableSpelling, ChromaticRunsInEFlatWithoutAKeySignature) {
  // Each run follows a tune that settles the key as E-flat major; the file gives no key.
  const std::vector<int> tune = {63, 67, 70, 75, 70, 67, 63, 58};
  const struct {
    const char* Name;
    std::vector<int> Run;
    const char* Written;
  } kCases[] = {
      {"up through C sharp and F sharp",
       {72, 73, 74, 75, 77, 78, 79},
       "C | C# | D | Eb | F | F# | G"},
      {"down through G flat and D flat",
       {79, 78, 77, 75, 74, 73, 72},
       "G | Gb | F | Eb | D | Db | C"},
      {"up and back down", {65, 66, 67, 66, 65}, "F | F# | G | Gb | F"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<TNote> notes = Line(tune, 192, 192);
    const std::vector<TNote> run = Line(c.Run, 96, 96, 8 * 192);
    notes.insert(notes.end(), run.begin(), run.end());
    const readable::TConverted converted = Readable(File({Track(notes)}, 0, false));
    EXPECT_EQ(Written(converted.Staff(0)),
              std::string("Eb | G | Bb | Eb | Bb | G | Eb | Bb | ") + c.Written);
  }
}

TEST(ReadableSpelling, ANoteTheLineLeavesOpenShowsFewestAccidentals) {
  const struct {
    const char* Name;
    std::vector<int> Line;
    const char* Written;
  } kCases[] = {
      // The repeated note takes the flat its repetition falls from: no D sharp beside E flat.
      {"a repeated note before a fall",
       {60, 62, 63, 63, 60, 62, 64, 65},
       "C | D | Eb | Eb | C | D | E | F"},
      // The bar's last note again as it was a beat before: the E flat stands, no new sign.
      {"a note the bar has written already", {64, 63, 62, 63}, "E | Eb | D | Eb"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const readable::TConverted converted = Readable(File({Track(Line(c.Line, 96, 96))}));
    EXPECT_EQ(Written(converted.Staff(0)), c.Written);
  }
}

}  // namespace
}  // namespace ql::test
