#include "chorale_example.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "example_records.h"

namespace ql::test {

namespace {

using namespace examples;

// The four voices, one chord of the harmony after the other: four lines of eight notes.
// The key of G makes every F sharp, so no note needs an accidental of its own.
const char* const kSoprano =
    "G4 G4 F#4 E4 D4 G4 A4 B4  B4 B4 B4 A4 G4 C5 B4 A4 "
    "G4 A4 B4 A4 G4 E4 F#4 G4  D5 B4 G4 A4 C5 B4 A4 G4";
const char* const kAlto =
    "D4 E4 D4 B3 B3 E4 F#4 G4  G4 G4 G4 E4 D4 G4 G4 F#4 "
    "D4 D4 G4 F#4 E4 C4 D4 D4  G4 G4 D4 E4 G4 G4 F#4 D4";
const char* const kTenor =
    "B3 C4 A3 G3 G3 B3 D4 D4  D4 E4 D4 C4 B3 C4 D4 D4 "
    "B3 A3 D4 D4 B3 A3 A3 B3  D4 E4 B3 C4 E4 D4 C4 B3";
const char* const kBass =
    "G2 C3 D3 E3 G2 E3 D3 G3  G3 E3 B2 C3 G2 E3 D3 D3 "
    "G3 F#3 G3 D3 E3 A2 D3 G2  B2 E3 G3 C3 C3 D3 D3 G2";

// Each line in three bars of common time: a long first note, six short ones, a long last.
constexpr int kLineDurations[8] = {kHalf,    kQuarter, kQuarter, kQuarter,
                                   kQuarter, kQuarter, kQuarter, kWhole};
constexpr int kNotesPerLine = 8;
// Bars end after these notes of a line.
bool EndsBar(int noteInLine) {
  return noteInLine == 2 || noteInLine == 6;
}

// Diatonic steps from C0: a note name as "C4" or "F#3" (the sharp is the key's).
int DiatonicStep(const std::string& name) {
  static const std::string kLetters = "CDEFGAB";
  const std::string::size_type letter = kLetters.find(name.at(0));
  const bool sharp = name.size() > 2 && name[1] == '#';
  if (letter == std::string::npos || (sharp && name[0] != 'F')) std::abort();
  const int octave = name.back() - '0';
  return octave * 7 + static_cast<int>(letter);
}

std::vector<std::string> Names(const char* voice) {
  std::istringstream in(voice);
  std::vector<std::string> names;
  for (std::string name; in >> name;) names.push_back(name);
  if (names.size() != 4 * kNotesPerLine) std::abort();
  return names;
}

// Staff positions count down from the middle line: B4 in the treble clef, D3 in the bass
// clef; a tenor's treble clef sounds an octave lower than written.
enum class TClefKind { Treble, TrebleOctaveDown, Bass };
int Position(const std::string& name, TClefKind clef) {
  const int step = DiatonicStep(name);
  switch (clef) {
    case TClefKind::Treble:
      return 4 * 7 + 6 - step;
    case TClefKind::TrebleOctaveDown:
      return 3 * 7 + 6 - step;
    case TClefKind::Bass:
      return 3 * 7 + 1 - step;
  }
  return 0;
}

Bytes ClefOf(TClefKind clef) {
  switch (clef) {
    case TClefKind::Treble:
      return Clef(0);
    case TClefKind::TrebleOctaveDown:
      return Clef(0, 2);
    case TClefKind::Bass:
      return Clef(1);
  }
  return Clef(0);
}

// The opening of every staff: clef, one sharp, common time.
std::vector<Bytes> Opening(TClefKind clef) {
  return {ClefOf(clef), Key(Letters({kLetterF})), Time(4, 2, 1)};
}

// A staff's notes or chords, with the bar lines between them. Each chord holds the notes
// of the given voices at one moment.
std::vector<Bytes> Music(std::vector<Bytes> items, const std::vector<const char*>& voices,
                         TClefKind clef) {
  std::vector<std::vector<std::string>> names;
  for (const char* voice : voices) names.push_back(Names(voice));
  const int notes = static_cast<int>(names.front().size());
  for (int i = 0; i < notes; ++i) {
    const int inLine = i % kNotesPerLine;
    const int duration = kLineDurations[inLine];
    if (names.size() == 1) {
      items.push_back(TN(Position(names[0][static_cast<std::size_t>(i)], clef), duration));
    } else {
      TC chord({}, duration);
      for (const auto& voice : names)
        chord.Members.push_back(TN(Position(voice[static_cast<std::size_t>(i)], clef), duration));
      items.push_back(chord);
    }
    const bool last = i == notes - 1;
    if (!last && (EndsBar(inLine) || inLine == kNotesPerLine - 1)) items.push_back(Bar());
  }
  return items;
}

// One verse as a lyric line: "-" joins a syllable to the one before it.
Bytes Verse(const char* text) {
  std::istringstream in(text);
  std::vector<std::pair<int, std::string>> syllables;
  for (std::string word; in >> word;) {
    std::string::size_type from = 0;
    for (std::string::size_type dash; (dash = word.find('-', from)) != std::string::npos;
         from = dash + 1)
      syllables.emplace_back(from == 0 ? 32 : 45, word.substr(from, dash - from));
    syllables.emplace_back(from == 0 ? 32 : 45, word.substr(from));
  }
  syllables.front().first = 1;
  return LyricLineImage(syllables);
}

const char* const kVerse1 =
    "All peo-ple that on earth do dwell, Sing to the Lord with cheer-ful voice; "
    "Him serve with fear, his praise forth tell; Come ye be-fore him and re-joice.";
const char* const kVerse2 =
    "Praise God, from whom all bless-ings flow; Praise him, all crea-tures here be-low; "
    "Praise him a-bove, ye heav'n-ly host; Praise Fa-ther, Son, and Ho-ly Ghost.";

TStaffSpec Voice(const char* name, int channel, const char* notes, TClefKind clef) {
  TStaffSpec staff;
  staff.Name = name;
  staff.Group = "Choir";
  staff.Channel = channel;
  staff.Program = 53;         // choir aahs
  staff.BoundaryBottom = 16;  // room for two lines of words
  staff.HasLyrics = 1;
  staff.LyricsRecord = LyricsRecord(kRev, {Verse(kVerse1), Verse(kVerse2)});
  std::vector<Bytes> opening = Opening(clef);
  if (channel == 0) {
    staff.BoundaryTop = -16;  // room for the tempo mark
    opening.push_back(TempoRecord(
        kRev,
        {.Head = {.Position = -15, .PreserveWidth = false}, .Tempo = 80, .Text = "Maestoso"}));
  }
  // Above the staff, since the words take the room below it.
  opening.push_back(DynamicLevelRecord(kRev, {.Head = AtNextNote(-9), .Level = 4}));  // mf
  staff.Items = Music(opening, {notes}, clef);
  return staff;
}

TStaffSpec Organ(const char* name, int style, const std::vector<const char*>& voices,
                 TClefKind clef) {
  TStaffSpec staff;
  staff.Name = name;
  staff.Group = "Organ";
  staff.StaffStyle = style;
  staff.Channel = 4;
  staff.Program = 20;  // church organ
  staff.Volume = 100;  // under the choir
  std::vector<Bytes> opening = Opening(clef);
  opening.push_back(Dynamic(3));  // mp
  staff.Items = Music(opening, voices, clef);
  return staff;
}

}  // namespace

TExampleSong OldHundredth() {
  TSongSpec song;
  song.Revision = kRev;
  song.Fonts = EditorFonts();
  song.Title = "Old Hundredth";
  song.Author = "Louis Bourgeois, 1551";
  song.Copyright1 = "Words: William Kethe, 1561; Thomas Ken, 1674";
  song.Copyright2 = "Public domain; harmony written for the Quillor Player examples";
  song.Comments =
      "A chorale for four-part choir and organ, with two verses of words under every "
      "voice.";
  song.MeasureNumberStyle = 1;
  song.ShowStaffNames = 1;
  song.Staffs = {
      Voice("Soprano", 0, kSoprano, TClefKind::Treble),
      Voice("Alto", 1, kAlto, TClefKind::Treble),
      Voice("Tenor", 2, kTenor, TClefKind::TrebleOctaveDown),
      Voice("Bass", 3, kBass, TClefKind::Bass),
      Organ("Organ right hand", kUpperGrand, {kSoprano, kAlto}, TClefKind::Treble),
      Organ("Organ left hand", kLowerGrand, {kTenor, kBass}, TClefKind::Bass),
  };
  return {"old-hundredth.qlc", song};
}

}  // namespace ql::test
