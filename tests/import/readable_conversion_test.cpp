#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/readable/readable_conversion.h"
#include "import_test_support.h"
#include "notation/signatures.h"
#include "perform/sounding_items.h"
#include "readable_files.h"
#include "recording_ui.h"

namespace ql::test {
namespace {

using namespace readable;

TEST(ReadableTiming, PlayedNotesLandOnTheGridOfTheirPassage) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* FirstBar;
  } kCases[] = {
      {"late and early quarters, held short",
       {{10, 60, 170}, {184, 62, 180}, {399, 64, 160}, {564, 65, 200}},
       "60:192 62:192 64:192 65:192"},
      {"eighths played loosely, some overlapping the next",
       {{0, 60, 100}, {90, 62, 80}, {200, 64, 96}, {292, 65, 110}, {384, 67, 384}},
       "60:96 62:96 64:96 65:96 67:384"},
      {"a light swing reads as straight eighths",
       {{0, 60, 110}, {115, 62, 70}, {192, 64, 110}, {307, 65, 70}, {384, 67, 384}},
       "60:96 62:96 64:96 65:96 67:384"},
      {"sixteenths keep their grid, with a real rest",
       {{0, 60, 45}, {50, 62, 40}, {96, 64, 48}, {192, 65, 576}},
       "60:48 62:48 64:48 r48 65:576"},
      {"a syncopation stays one note across the beat",
       {{0, 60, 90}, {98, 62, 185}, {290, 64, 90}, {384, 65, 384}},
       "60:96 62:192 64:96 65:384"},
      {"staccato eighths leave rests of the grid, not debris",
       {{0, 60, 30}, {96, 62, 30}, {192, 64, 30}, {288, 65, 30}, {384, 67, 384}},
       "60:96 62:96 64:96 65:96 67:384"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes)}));
    ASSERT_EQ(converted.Staffs(), 1);
    EXPECT_EQ(Bar(converted.Staff(0), 1), c.FirstBar);
  }
}

TEST(ReadableTiming, ANoteWithNoLengthIsOneStepOfItsGrid) {
  // A length of 0 is written note-off first, as the file sorts them; the key sounds again
  // later, and nothing holds it in between.
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* FirstBar;
  } kCases[] = {
      {"a note on the quarters",
       {{0, 60, 0}, {384, 64, 192}, {768, 60, 192}},
       "60:192 r192 64:192 r192"},
      {"chords of eighths",
       {{0, 60, 0}, {0, 64, 0}, {96, 60, 0}, {96, 64, 0}, {384, 67, 384}},
       "60,64:96 60,64:96 r192 67:384"},
      {"under a held note",
       {{0, 48, 768}, {0, 60, 0}, {192, 62, 0}, {384, 64, 0}, {576, 65, 0}},
       "48/768,60:192 62:192 64:192 65:192"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes)}));
    ASSERT_EQ(converted.Staffs(), 1);
    EXPECT_EQ(Bar(converted.Staff(0), 1), c.FirstBar);
  }
}

TEST(ReadableTiming, ChordNotesOfDifferentLengthsAreTiedNotCut) {
  // A half note under two quarters: it sounds through both, a second voice below them.
  const TConverted held = Readable(File({Track({{0, 48, 384}, {0, 60, 192}, {192, 62, 192}})}));
  EXPECT_EQ(Bar(held.Staff(0), 1), "48/384,60:192 62:192 r384");
  // A and A sharp struck together: the chord spells the A sharp as B flat, and the tie
  // into its second half joins that B flat, not the A that ends.
  const TConverted cluster = Readable(File({Track({{0, 69, 192}, {0, 70, 384}})}));
  EXPECT_EQ(Bar(cluster.Staff(0), 1), "69,70~:192 70:192 r384");
  const TMusicStaff& spelled = cluster.Staff(0);
  for (int i = 1; i < spelled.LastIndex(); ++i) {
    const TNotatedItem& item = *spelled.GetItem(i);
    if (item.GetItemType() == kMusicNoteItem) {
      EXPECT_TRUE(item.GetNote(0)->HasAttribute(TSongNote::TieIn));
      EXPECT_EQ(item.GetNote(0)->Position, 0);  // B, the centre line
      break;
    }
  }
  // Notes of a chord let go a little apart end together.
  const TConverted ragged = Readable(File({Track({{0, 60, 380}, {0, 64, 370}, {0, 67, 384}})}));
  EXPECT_EQ(Bar(ragged.Staff(0), 1), "60,64,67:384 r384");
}

TEST(ReadableBeams, EighthsInCommonTimeAreBeamedByHalfBars) {
  // Beam parts of the first bar's items: F first, M middle, E end, - none.
  const auto beams = [](const TMusicStaff& staff) {
    std::string text;
    for (int i = 1; i < staff.LastIndex(); ++i) {
      const TNotatedItem& item = *staff.GetItem(i);
      if (item.GetItemType() == kBarLineItem && !text.empty()) break;
      if (!item.IsDurational()) continue;
      text += "-FME"[static_cast<const TSongNote&>(item).BeamPart & 3];
    }
    return text;
  };
  const std::vector<int> scale = {60, 62, 64, 65, 67, 69, 71, 72};
  std::vector<TNote> mixed = Line({60, 62, 64, 65}, 96, 96);
  const std::vector<TNote> sixteenths = Line({67, 69, 71, 72, 74, 72}, 48, 48, 384);
  mixed.insert(mixed.end(), sixteenths.begin(), sixteenths.end());
  mixed.push_back({672, 71, 96});
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Beats;
    const char* Beams;
  } kCases[] = {
      {"eight eighths in 4/4", Line(scale, 96, 96), 4, "FMMEFMME"},
      {"sixteenths keep their beats", mixed, 4, "FMMEFMMEFME"},
      {"3/4 keeps its beats", Line({60, 62, 64, 65, 67, 69}, 96, 96), 3, "FEFEFE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted =
        Readable(WriteSmf(1, 192, {Conductor(c.Beats, 2).bytes(), Track(c.Notes, 0, 73).bytes()}));
    EXPECT_EQ(beams(converted.Staff(0)), c.Beams);
  }
}

TEST(ReadableVoices, ANoteHeldUnderMovingNotesIsASecondVoice) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* FirstBar;
    bool SecondVoice;
  } kCases[] = {
      {"a half note under quarters",
       {{0, 48, 384}, {0, 60, 192}, {192, 62, 192}, {384, 64, 384}},
       "48/384,60:192 62:192 64:384",
       true},
      {"a dotted half under a chord and eighths",
       {{0, 43, 576},
        {0, 59, 192},
        {0, 62, 192},
        {192, 60, 96},
        {288, 62, 96},
        {384, 64, 192},
        {576, 67, 192}},
       "43/576,59,62:192 60:96 62:96 64:192 67:192",
       true},
      {"held over the bar line it stays tied",
       {{0, 48, 960}, {0, 60, 192}, {192, 62, 192}, {384, 64, 192}, {576, 65, 192}},
       "48~,60:192 48~,62:192 48~,64:192 48~,65:192",
       false},
      {"a held top note stays tied",
       {{0, 72, 384}, {0, 60, 192}, {192, 62, 192}, {384, 64, 384}},
       "60,72~:192 62,72:192 64:384",
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes)}));
    ASSERT_EQ(converted.Staffs(), 1);
    const TMusicStaff& staff = converted.Staff(0);
    EXPECT_EQ(Bar(staff, 1), c.FirstBar);
    if (!c.SecondVoice) continue;
    // The held note's stem down, the moving notes' up.
    const auto* first = static_cast<const TSongNote*>(staff.GetItem(staff.NextDurational(0, 1)));
    ASSERT_TRUE(first->HasSplitStem());
    EXPECT_EQ(first->GetNote(0)->StemDirection, kStemDown);
    EXPECT_EQ(first->GetNote(first->GetNoteCount() - 1)->StemDirection, kStemUp);
    const auto* next = static_cast<const TSongNote*>(
        staff.GetItem(staff.NextDurational(staff.NextDurational(0, 1), 1)));
    EXPECT_EQ(next->StemDirection, kStemUp);
  }
}

// Held notes taken into a second voice set no accidentals in the chords they leave: the
// D flats struck again and again over a held D stay D flats (a file the fuzzer made: every
// chord of its upper staff wrote two D naturals).
TEST(ReadableVoices, NotesKeepTheirPitchWhenAHeldNoteLeavesTheirChords) {
  const std::string hex =
      "4d546864000000065b800200020068c04d54726b000000d000ff04055069616e6f00ff21010100c00100b040"
      "7f31903c5a7f31903c5a004e32716c3954536f6e674e6f746545405000000000007a00000000000000003131"
      "3131313131313131313131313131313131313131313131313131313131313131313131313131313131313131"
      "31313131313131313131313131313131313131313131313131313100000000f3000000006d61696e00000000"
      "00000000000000000001000000000000000000000000000000000000000000000000000000000000000000f6"
      "00000000000000000000000000000000000000000000000000003c0030913d5a0041504d54685d6400000006"
      "000200ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff0200c04d"
      "54726b000000000200c04d54726b00000000000008001e00000000726b";
  SmfBytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  const TConverted converted = Readable(bytes);
  ASSERT_GE(converted.Staffs(), 1);
  for (const TSoundingItem& item : SoundingItems(converted.Staff(0))) {
    std::vector<int> keys = item.Keys;
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "at tick " << item.Tick;
  }
}

TEST(ReadableStaffs, TwoHandsInOneTrackSplitByAMovingPoint) {
  // A left hand of low fifths under a right-hand line that comes down to meet it: the split
  // follows the hands, so the line's low notes stay in the upper staff.
  std::vector<TNote> notes;
  const int line[] = {76, 74, 72, 71, 69, 67, 65, 64, 62, 60, 59, 57, 55, 57, 59, 60};
  for (int i = 0; i < 16; ++i) {
    notes.push_back({static_cast<uint32_t>(i * 192), line[i], 192});
    if (i % 2 == 0) {
      notes.push_back({static_cast<uint32_t>(i * 192), 36, 384});
      notes.push_back({static_cast<uint32_t>(i * 192), 43, 384});
    }
  }
  const TConverted converted = Readable(File({Track(notes)}));
  ASSERT_EQ(converted.Staffs(), 2);
  const std::string upper = Notes(converted.Staff(0));
  const std::string lower = Notes(converted.Staff(1));
  for (int key : line) EXPECT_NE(upper.find(std::to_string(key) + ":192"), std::string::npos);
  EXPECT_EQ(lower.find("55"), std::string::npos);
  EXPECT_EQ(Bar(converted.Staff(1), 1), "36,43:384 36,43:384");
  // The lower staff reads in the bass clef.
  EXPECT_EQ(SoundingItems(converted.Staff(1)).front().Clef, kClefBass);
}

TEST(ReadableStaffs, AWideMelodicLineStaysOneStaffAndChangesClef) {
  // Two bars low, then a long climb and four bars high.
  std::vector<TNote> notes;
  uint32_t t = 0;
  for (int i = 0; i < 8; ++i, t += 192) notes.push_back({t, 40 + (i % 4), 192});
  for (int key = 43; key <= 84; key += 3, t += 192) notes.push_back({t, key, 192});
  for (int i = 0; i < 16; ++i, t += 192) notes.push_back({t, 84 - (i % 4), 192});
  const TConverted converted = Readable(File({Track(notes)}));
  ASSERT_EQ(converted.Staffs(), 1);
  const std::vector<TSoundingItem> items = SoundingItems(converted.Staff(0));
  EXPECT_EQ(items.front().Clef, kClefBass);
  int changes = 0;
  int hard = 0;
  for (const TSoundingItem& item : items) {
    changes += item.Type == kClefItem ? 1 : 0;
    for (int position : item.Positions) hard += position <= -10 || position >= 10 ? 1 : 0;
  }
  EXPECT_EQ(changes, 2);  // the first clef, and one change to treble
  EXPECT_EQ(items.back().Clef, kClefTreble);
  EXPECT_EQ(hard, 0);
}

TEST(ReadableStaffs, ClefsByInstrumentAndRange) {
  const struct {
    const char* Name;
    int Program;
    int Low;
    int Clef;
  } kCases[] = {
      {"a viola in its middle range", 41, 50, kClefAlto},
      {"a piano in the same range", 0, 50, kClefBass},
      {"a viola up high", 41, 72, kClefTreble},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<TNote> notes;
    for (int i = 0; i < 16; ++i)
      notes.push_back({static_cast<uint32_t>(i * 192), c.Low + (i * 5) % 14, 192});
    const TConverted converted = Readable(File({Track(notes, 0, c.Program)}));
    EXPECT_EQ(SoundingItems(converted.Staff(0)).front().Clef, c.Clef);
  }
}

TEST(ReadableStaffs, DrumsBecomeAPercussionStaff) {
  // Bass drum, snare and closed hi-hat, hit short, in a piece in D major.
  std::vector<TNote> notes;
  for (int beat = 0; beat < 4; ++beat) {
    const uint32_t t = static_cast<uint32_t>(beat * 192);
    notes.push_back({t, beat % 2 ? 38 : 36, 10});
    notes.push_back({t, 42, 10});
  }
  const TConverted converted = Readable(File({Track(notes, 9)}, 2));
  ASSERT_EQ(converted.Staffs(), 1);
  const TMusicStaff& drums = converted.Staff(0);
  EXPECT_STREQ(drums.StaffName, "Drums");
  EXPECT_EQ(drums.Channel, 9);
  EXPECT_EQ(drums.CountOfType(kKeyItem), 0);
  // Each hit lasts to the next, on its own line: bass drum in the bottom space, snare in
  // the third, hi-hat above the staff; no accidentals.
  std::vector<std::vector<int>> positions;
  for (int i = 1; i < drums.LastIndex(); ++i) {
    const TNotatedItem& item = *drums.GetItem(i);
    if (!item.HasPitches()) continue;
    EXPECT_EQ(item.GetDuration(), 192);
    std::vector<int> chord;
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      chord.push_back(item.GetNote(n)->Position);
      EXPECT_EQ(item.GetNote(n)->Accidental, kAccidentalNone);
    }
    positions.push_back(chord);
  }
  ASSERT_EQ(positions.size(), 4u);
  EXPECT_EQ(positions[0], (std::vector<int>{3, -5}));
  EXPECT_EQ(positions[1], (std::vector<int>{-1, -5}));
}

TEST(ReadableSpelling, AKeyIsEstimatedWhenTheFileHasNone) {
  // E-flat major: scale and tonic arpeggio, no key signature in the file.
  const int tune[] = {63, 65, 67, 68, 70, 72, 74, 75, 70, 67, 63, 70, 67, 63, 58, 63};
  std::vector<TNote> notes;
  for (int i = 0; i < 16; ++i) notes.push_back({static_cast<uint32_t>(i * 192), tune[i], 192});
  const TConverted converted = Readable(File({Track(notes)}, 0, false));
  const TMusicStaff& staff = converted.Staff(0);
  const TNotatedItem* key = nullptr;
  for (const auto& item : staff.Items)
    if (item->GetItemType() == kKeyItem) key = item.get();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(static_cast<const TKeyData*>(key)->Flats,
            (1u << kLetterB) | (1u << kLetterE) | (1u << kLetterA));
  // Spelled in the key: no note carries an accidental of its own.
  for (const auto& item : staff.Items)
    if (item->IsNote()) {
      EXPECT_EQ(item->GetNote(0)->Accidental, kAccidentalNone);
    }
  EXPECT_EQ(Bar(staff, 1), "63:192 65:192 67:192 68:192");

  // A file that gives C major keeps it.
  const TConverted given = Readable(File({Track(notes)}, 0, true));
  EXPECT_EQ(given.Staff(0).CountOfType(kKeyItem), 0);
}

TEST(ReadableSpelling, ChromaticNotesFollowTheLine) {
  // In C major: C C# D D# E rising, then E Eb D Db C falling; the falling D is natural
  // again after the rising D sharp of its bar.
  const int run[] = {60, 61, 62, 63, 64, 63, 62, 61, 60};
  std::vector<TNote> notes;
  for (int i = 0; i < 9; ++i) notes.push_back({static_cast<uint32_t>(i * 96), run[i], 96});
  const TConverted converted = Readable(File({Track(notes)}, 0, true));
  std::vector<std::pair<int, int>> spelled;  // position, accidental
  for (const auto& item : converted.Staff(0).Items)
    if (item->IsNote())
      spelled.emplace_back(item->GetNote(0)->Position, item->GetNote(0)->Accidental);
  ASSERT_GE(spelled.size(), 9u);
  const std::pair<int, int> kSpelled[] = {
      {6, kAccidentalNone},    {6, kAccidentalSharp}, {5, kAccidentalNone},
      {5, kAccidentalSharp},   {4, kAccidentalNone},  {4, kAccidentalFlat},
      {5, kAccidentalNatural}, {5, kAccidentalFlat},  {6, kAccidentalNone}};
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spelled[i], kSpelled[i]);
  }
}

TEST(ReadableNames, UnnamedStaffsTakeTheirInstrumentsName) {
  const std::vector<TNote> tune = {{0, 60, 192}};
  const TConverted converted = Readable(
      File({Track(tune, 0, 0), Track(tune, 1, 0), Track(tune, 2, 40, "Solo"), Track(tune, 3)}));
  ASSERT_EQ(converted.Staffs(), 4);
  EXPECT_STREQ(converted.Staff(0).StaffName, "Acoustic Grand Piano");
  EXPECT_STREQ(converted.Staff(1).StaffName, "Acoustic Grand Piano 2");
  EXPECT_STREQ(converted.Staff(2).StaffName, "Solo");
  EXPECT_STREQ(converted.Staff(3).StaffName, "Acoustic Grand Piano 3");
}

TEST(ReadableNames, TrackNamesAsAStaffShowsThem) {
  const std::vector<TNote> tune = Line({60, 62, 64, 65}, 192, 192);
  const std::vector<TNote> low = Line({48, 50, 52, 53}, 192, 192);
  const struct {
    const char* Name;
    std::vector<TSmfTrackWriter> Tracks;
    std::vector<std::string> Names;
  } kCases[] = {
      {"credits name no staff",
       {Track(tune, 0, 40, "Sequenced by A. Person"), Track(tune, 1, 73, "(c) 1998 Someone"),
        Track(tune, 2, 42, "Copyright Somebody 2001")},
       {"Violin", "Flute", "Cello"}},
      {"a long name is cut at a word's end",
       {Track(tune, 0, 0, "Grand Piano of the Concert Hall")},
       {"Grand Piano of the"}},
      {"a long repeated name keeps whole words before its number",
       {Track(tune, 0, 24), Track(tune, 1, 24)},
       {"Acoustic Guitar (nylon)", "Acoustic Guitar 2"}},
      {"the high and the low half of one instrument are one staff",
       {Track(tune, 0, 48, "Strings (hi)"), Track(low, 0, 48, "Strings (lo)")},
       {"Strings"}},
      {"high and low drums are one staff",
       {Track(Line({62, 62}, 384, 96), 9, -1, "Bongo (hi)"),
        Track(Line({63, 63}, 384, 96, 192), 9, -1, "Bongo (lo)")},
       {"Bongo"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File(c.Tracks));
    std::vector<std::string> names;
    for (int i = 0; i < converted.Staffs(); ++i) names.emplace_back(converted.Staff(i).StaffName);
    EXPECT_EQ(names, c.Names);
  }
}

}  // namespace
}  // namespace ql::test
