#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "notation/cursors.h"
#include "notation/pitch.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"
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
      {"a diminished seventh on C sharp in D minor", -1, {61, 64, 67, 70}, "C# E G Bb"},
      {"a diminished seventh on C sharp in C major", 0, {61, 64, 67, 70}, "C# E G Bb"},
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

// The key signatures of a staff: "b:s" for one of s sharps (negative: flats) at the start of
// bar b (from 1), apart by blanks.
std::string KeysOf(const TMusicStaff& staff) {
  std::string text;
  int bar = 1;
  bool notes = false;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == kBarLineItem && notes) ++bar;
    notes = notes || item.IsDurational();
    if (item.GetItemType() != kKeyItem) continue;
    const auto& key = static_cast<const TKeyData&>(item);
    if (!text.empty()) text += ' ';
    text += std::to_string(bar) + ":" +
            std::to_string(std::popcount(key.Sharps) - std::popcount(key.Flats));
  }
  return text;
}

// Bars of a chord's notes one after another in quarters, low to high and back: {root,
// third, fifth} as keys, one chord a bar, each given once or more.
std::vector<TNote> Arpeggios(const std::vector<std::vector<int>>& chords, int times = 1) {
  std::vector<TNote> notes;
  uint32_t at = 0;
  for (int t = 0; t < times; ++t)
    for (const std::vector<int>& chord : chords)
      for (const int key : {chord[0], chord[1], chord[2], chord[1]}) {
        notes.push_back({at, key, 192});
        at += 192;
      }
  return notes;
}

const std::vector<int> kAMinor = {57, 60, 64};
const std::vector<int> kEMajorLow = {52, 56, 59};
const std::vector<int> kDMinor = {50, 53, 57};
const std::vector<int> kAMajor = {57, 61, 64};
const std::vector<int> kEMajor = {64, 68, 71};
const std::vector<int> kBMajor = {59, 63, 66};
const std::vector<int> kFSharpMinor = {54, 57, 61};
const std::vector<int> kDMajor = {50, 54, 57};
const std::vector<int> kCSharpMajor = {49, 53, 56};
const std::vector<int> kBMinor = {47, 50, 54};

TEST(ReadableKeys, KeysAreReadFromTheMusicPassageByPassage) {
  const std::vector<std::vector<int>> aMinor = {kAMinor,    kEMajorLow, kAMinor,    kDMinor,
                                                kEMajorLow, kAMinor,    kEMajorLow, kAMinor};
  const std::vector<std::vector<int>> aMajor = {kAMajor, kDMajor, kEMajorLow, kAMajor,
                                                kAMajor, kDMajor, kEMajorLow, kAMajor};
  // A song in F sharp minor that turns round i VI III VII, closing on F sharp.
  const std::vector<std::vector<int>> fSharpMinor = {kFSharpMinor, kDMajor,      {57, 61, 64},
                                                     {52, 56, 59}, kFSharpMinor, kDMajor,
                                                     {57, 61, 64}, {52, 56, 59}, kFSharpMinor};
  std::vector<std::vector<int>> modulating = aMinor;
  modulating.insert(modulating.end(), aMinor.begin(), aMinor.end());
  modulating.insert(modulating.end(), aMajor.begin(), aMajor.end());
  modulating.insert(modulating.end(), aMajor.begin(), aMajor.end());
  std::vector<std::vector<int>> passing = aMinor;
  passing.insert(passing.end(), aMajor.begin(), aMajor.begin() + 3);
  passing.insert(passing.end(), aMinor.begin(), aMinor.end());
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* Keys;
  } kCases[] = {
      {"A minor with its dominant is not A major", Arpeggios(aMinor, 2), ""},
      {"F sharp minor is not its relative D major", Arpeggios(fSharpMinor), "1:3"},
      {"A minor turning to A major for sixteen bars", Arpeggios(modulating), "17:3"},
      {"three bars of A major in A minor keep the key", Arpeggios(passing), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const readable::TConverted converted = Readable(File({Track(c.Notes)}, 0, false));
    EXPECT_EQ(KeysOf(converted.Staff(0)), c.Keys);
  }
}

TEST(ReadableKeys, AFileKeyStandsUnlessTheMusicContradictsIt) {
  const std::vector<TNote> eMajor = Arpeggios({kEMajor, kBMajor, kEMajor, {69, 73, 76}}, 3);
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Sharps;
    const char* Keys;
    const char* FirstBars;
  } kCases[] = {
      {"C major over music in E", eMajor, 0, "1:4", "E | G# | B | G# | B | D# | F# | D#"},
      {"E major over music in E", eMajor, 4, "1:4", "E | G# | B | G# | B | D# | F# | D#"},
      {"a few bars cannot overrule the file",
       std::vector<TNote>(eMajor.begin(), eMajor.begin() + 16), 0, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const readable::TConverted converted = Readable(File({Track(c.Notes)}, c.Sharps));
    EXPECT_EQ(KeysOf(converted.Staff(0)), c.Keys);
    if (*c.FirstBars == '\0') continue;
    const std::string written = Written(converted.Staff(0));
    EXPECT_EQ(written.substr(0, std::string(c.FirstBars).size()), c.FirstBars);
    // One spelling for each key throughout: no A flat beside G sharp.
    EXPECT_EQ(written.find("Ab"), std::string::npos);
  }
}

}  // namespace
}  // namespace ql::test
