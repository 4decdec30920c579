/*
 * Builds small songs record by record, writes them as song files, loads them back and checks the
 * MusicXML made from the loaded score. The helpers at the top turn plain numbers into item
 * records; Staff and OneStaff wrap those into song specs, and Written runs a spec through writer,
 * loader and exporter. The text is parsed into a TMusicXmlDoc, from which Pitches, Texts and Attrs
 * draw flat lists in document order. FeatureCases pairs songs with expectations for one
 * parameterised test. Two further tests cover the filling of short parts and the note count over
 * several file revisions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "export/musicxml/musicxml_export.h"
#include "loaded_song.h"
#include "mixed_items.h"
#include "musicxml_readback.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;
using test::TMusicXmlDoc;
using test::TSongSpec;
using test::TStaffSpec;
using Xml = const tinyxml2::XMLElement*;

// Handed to the record writers below, so that their bytes follow this revision's layout. The
// feature songs leave the spec's own Revision at its default, and the two have to agree, just as
// the revision test at the end gives one number to both.
constexpr int kRev = 15;

// Notes on a treble staff: position 0 is B4, -1 C5, 1 A4, 4 E4.
Bytes Note(int position, int code = 2, int attributes = 0, int accidental = 5) {
  // Positions grow downwards by staff step, 7 to the octave, so 10 is F3. Each duration code
  // halves the one before: 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth. Accidental 0 is a
  // sharp, 1 a flat, 2 a natural; the default 5 leaves the pitch to the key and the bar, so
  // Note(3) in D major sounds F#4.
  test::TNoteFields note;
  note.Position = position;
  note.DurationCode = code;
  note.AttributeWord = attributes;
  note.Accidental = accidental;
  return test::MusicNoteRecord(kRev, note);
}
// A note inside a beam or triplet. For both parts 1 opens the group, 2 is inside it and 3 closes
// it; 0 for triplet means no triplet.
Bytes Grouped(int position, int code, int beam, int triplet = 0) {
  test::TNoteFields note;
  note.Position = position;
  note.DurationCode = code;
  note.BeamPart = beam;
  note.TripletPart = triplet;
  return test::MusicNoteRecord(kRev, note);
}
Bytes Rest(int code = 2) {
  test::TRestFields rest;
  rest.DurationCode = code;
  return test::RestNoteRecord(kRev, rest);
}
Bytes Chord(std::vector<int> positions, int code = 2) {
  test::TChordFields chord;
  chord.DurationCode = code;
  for (int p : positions) {
    test::TNoteFields note;
    note.Position = p;
    note.DurationCode = code;
    // Marks the record as a member of a chord rather than an item of its own.
    note.AttributeWord = test::kFileChordMember;
    chord.Notes.push_back(test::MusicNoteRecord(kRev, note));
  }
  // The chord's own position is that of its first note, so positions must hold at least one entry:
  // front() on an empty vector is undefined.
  chord.Position = positions.front();
  return test::ChordRecord(kRev, chord);
}
// For a closing repeat, count is how often it plays: 3 comes out as times="3", while the default 1
// writes no times attribute.
Bytes Bar(int style = kBarSingle, int count = 1) {
  return test::BarLineRecord(kRev, style, count);
}
// Both arguments are bit masks over the letters, bit 0 for A up to bit 6 for G. 0b0100100 sets
// bits 2 and 5, C and F, which is D major.
Bytes Key(int sharps, int flats = 0) {
  return test::KeyRecord(kRev, {.Flats = flats, .Sharps = sharps});
}
// value is the power of two under the line: 2 gives 4 and 3 gives 8, so Time(6, 3) is 6/8. Style 1
// asks for the common time sign, 2 for alla breve.
Bytes Time(int beats, int value, int style = 0) {
  return test::TimeSignatureRecord(kRev, {.Beats = beats, .BeatValue = value, .StyleWord = style});
}
// Type 0 is treble, 1 bass, 2 alto. Octave 2 lowers the clef by an octave, so position 0 in treble
// becomes B3.
Bytes Clef(int type, int octave = 0) {
  return test::ClefRecord(kRev, {.ClefType = type, .OctaveWord = octave});
}
// Types used here: 0 coda, 1 segno, 2 Fine, 3 To Coda, 4 D.C., 8 D.S. al Coda.
Bytes Flow(int type) {
  test::TFlowDirectionFields f;
  f.FlowType = type;
  return test::FlowDirectionRecord(kRev, f);
}
Bytes Dynamic(int level) {
  test::TDynamicLevelFields f;
  f.Level = level;
  return test::DynamicLevelRecord(kRev, f);
}
Bytes DynamicChange(int kind) {
  test::TDynamicVarianceFields f;
  f.Kind = kind;
  return test::DynamicVarianceRecord(kRev, f);
}
// Kinds used here: 0 breath mark, 1 fermata, 6 rit.
Bytes TempoChange(int kind) {
  test::TTempoVarianceFields f;
  f.Kind = kind;
  return test::TempoVarianceRecord(kRev, f);
}
// A bit mask, bit 0 for the first ending: 0b110 is the ending for passes 2 and 3.
Bytes Ending(int endings) {
  return test::SpecialEndingRecord(kRev, {.Endings = endings});
}

// Fields beyond name and items keep the spec's defaults; cases that need lyrics, channels or
// styles set them on the returned value.
TStaffSpec Staff(std::vector<Bytes> items, const std::string& name = "Staff") {
  TStaffSpec staff;
  staff.Name = name;
  staff.Items = std::move(items);
  return staff;
}

// Takes the way a user's song takes, through file bytes and the loader, so the exporter sees a
// loaded score and not a hand-built one.
std::string Written(const TSongSpec& song) {
  const test::TTempDir dir;
  const test::TLoadedSong loaded = test::LoadSongBytes(dir, test::WriteSong(song));
  // A song that does not load gives an empty text, which ReadsBackAsWritten turns into a failure
  // before parsing.
  if (!loaded.Score) return {};
  return MusicXmlText(*loaded.Score);
}

// Rests take a place in the list as "rest", so an index here matches the index of the <note>.
std::vector<std::string> Pitches(const TMusicXmlDoc& doc) {
  std::vector<std::string> pitches;
  for (Xml note : doc.All("note")) pitches.push_back(TMusicXmlDoc::Pitch(note));
  return pitches;
}

// An empty element gives GetText() null; it is kept as an empty string so that the list still has
// one entry per element.
std::vector<std::string> Texts(const TMusicXmlDoc& doc, const char* element) {
  std::vector<std::string> texts;
  for (Xml e : doc.All(element)) texts.push_back(e->GetText() ? e->GetText() : "");
  return texts;
}

// An element without the attribute yields "(none)" instead of being skipped. Expected lists can
// thus say that an attribute must be absent, and at which element.
std::vector<std::string> Attrs(const TMusicXmlDoc& doc, const char* element, const char* attr) {
  std::vector<std::string> values;
  for (Xml e : doc.All(element)) values.push_back(TMusicXmlDoc::Attr(e, attr));
  return values;
}

using TStrings = std::vector<std::string>;

// One feature: a small song and what its MusicXML must say.
struct TFeatureCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores, as googletest demands of parameter names.
  const char* Name;
  // Called when the test runs, not when the table is built, so a problem in building one song
  // shows up in its own test.
  std::function<TSongSpec()> Song;
  // Returns void because the ASSERT macros used inside need that.
  std::function<void(const TMusicXmlDoc&)> Check;
};

TSongSpec OneStaff(std::vector<Bytes> items) {
  TSongSpec song;
  song.Staffs.push_back(Staff(std::move(items)));
  return song;
}

// The table is built at the first call and lives until the program ends, so registering the suite
// does not depend on the order in which globals are initialised.
const std::vector<TFeatureCase>& FeatureCases() {
  static const std::vector<TFeatureCase> cases = {
      {"PitchesFollowKeyAndBarAccidentals",
       [] {
         // D major; a sharp C, a natural G, a flat B; the flat holds to the bar line only.
         return OneStaff({Key(0b0100100), Time(4, 2), Note(3), Note(-1), Note(2, 2, 0, 2),
                          Note(0, 2, 0, 1), Bar(), Note(0), Note(0), Note(4), Note(10)});
       },
       [](const TMusicXmlDoc& doc) {
         // Two sharps make a plain circle-of-fifths key, so a single number is enough and no
         // key-step list is needed.
         EXPECT_EQ(Texts(doc, "fifths"), TStrings{"2"});
         EXPECT_EQ(Pitches(doc), (TStrings{"F#4", "C#5", "G4", "Bb4", "B4", "B4", "E4", "F#3"}));
         // The sharps of F and C come from the key and get no sign. The G natural is written
         // although the key has it already, because the note asks for it; the B after the bar line
         // needs none.
         EXPECT_EQ(Texts(doc, "accidental"), (TStrings{"natural", "flat"}));
       }},
      {"MixedKeysAreWrittenLetterByLetter",
       [] {
         return OneStaff({Key(1 << 5, 1 << 1), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         // A flat B with a sharp F has no place on the circle of fifths. The flat comes first
         // although it is the second argument of Key.
         EXPECT_EQ(Texts(doc, "key-step"), (TStrings{"B", "F"}));
         EXPECT_EQ(Texts(doc, "key-alter"), (TStrings{"-1", "1"}));
       }},
      {"DurationsDotsAndTriplets",
       [] {
         return OneStaff({Time(4, 2), Note(0, 2, test::kFileDotted), Note(0, 3),
                          Grouped(0, 3, 1, 1), Grouped(0, 3, 2, 2), Grouped(0, 3, 3, 3),
                          Note(0, 2, test::kFileDoubleDotted), Note(0, 4)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(Texts(doc, "divisions"), TStrings{"192"});
         // At 192 divisions a quarter is 192: dotted 288, double dotted 336. An eighth is 96 and
         // in a triplet 96 * 2 / 3 = 64; a sixteenth is 48.
         EXPECT_EQ(Texts(doc, "duration"), (TStrings{"288", "96", "64", "64", "64", "336", "48"}));
         EXPECT_EQ(Texts(doc, "type"), (TStrings{"quarter", "eighth", "eighth", "eighth", "eighth",
                                                 "quarter", "16th"}));
         // One dot from the dotted note and two from the double dotted one.
         EXPECT_EQ(doc.All("dot").size(), 3u);
         EXPECT_EQ(doc.All("time-modification").size(), 3u);
         EXPECT_EQ(Attrs(doc, "tuplet", "type"), (TStrings{"start", "stop"}));
       }},
      {"ChordsAndRests",
       [] {
         return OneStaff({Time(4, 2), Chord({4, 2, 0}, 1), Rest(2), Rest(2)});
       },
       [](const TMusicXmlDoc& doc) {
         const auto notes = doc.All("note");
         // An ASSERT, since the checks below index into notes.
         ASSERT_EQ(notes.size(), 5u);
         EXPECT_EQ(Pitches(doc), (TStrings{"E4", "G4", "B4", "rest", "rest"}));
         // MusicXML puts <chord> on the second and later notes of a chord, so three notes carry
         // two.
         EXPECT_EQ(doc.All("chord").size(), 2u);
         EXPECT_EQ(TMusicXmlDoc::Text(notes[0], "duration"), "384");
         EXPECT_EQ(TMusicXmlDoc::Text(notes[3], "type"), "quarter");
       }},
      {"TiesKeepTheirSpellingAcrossTheBarLine",
       [] {
         return OneStaff({Time(2, 2), Note(0), Note(-1, 2, test::kFileTieOut, 0), Bar(),
                          Note(-1, 2, test::kFileTieIn), Note(-1)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(Pitches(doc), (TStrings{"B4", "C#5", "C#5", "C5"}));
         EXPECT_EQ(Attrs(doc, "tie", "type"), (TStrings{"start", "stop"}));
         EXPECT_EQ(Attrs(doc, "tied", "type"), (TStrings{"start", "stop"}));
         // The tied C# in the second bar repeats no sign, and the C after it is natural again: the
         // tie carries the sharp over the bar line for its own note alone.
         EXPECT_EQ(Texts(doc, "accidental"), TStrings{"sharp"});
       }},
      {"TiesOnlyWhereAReaderEndsThemAsWePlay",
       [] {
         // A tie that holds; one across a clef change to another note; one that another
         // C4 (under the bass clef) would end in a reader; one to nothing.
         return OneStaff({Time(4, 2), Note(4, 2, test::kFileTieOut), Note(4, 2, test::kFileTieIn),
                          Note(2, 2, test::kFileTieOut), Clef(1), Note(2, 2, test::kFileTieIn),
                          Clef(0), Note(6, 2, test::kFileTieOut), Clef(1), Note(-6), Clef(0),
                          Note(6, 2, test::kFileTieIn), Note(1, 2, test::kFileTieOut)});
       },
       [](const TMusicXmlDoc& doc) {
         // G4 turns to B2 under the bass clef, so that pair cannot be a tie. The C4 in the middle
         // is position -6 in the bass clef, the same pitch as position 6 in treble, and would
         // catch a tie begun before it. Only the E4 pair is left.
         EXPECT_EQ(Pitches(doc), (TStrings{"E4", "E4", "G4", "B2", "C4", "C4", "C4", "A4"}));
         EXPECT_EQ(Attrs(doc, "tie", "type"), (TStrings{"start", "stop"}));
         EXPECT_EQ(Attrs(doc, "tied", "type"), (TStrings{"start", "stop"}));
       }},
      {"BeamsWithPartialBeams",
       [] {
         return OneStaff({Time(2, 4), Grouped(0, 3, 1), Grouped(0, 4, 2), Grouped(0, 4, 3),
                          Grouped(0, 4, 1), Grouped(0, 3, 2), Grouped(0, 4, 3)});
       },
       [](const TMusicXmlDoc& doc) {
         // Read per note, first beam before second: eighth "begin"; sixteenth "continue", "begin";
         // sixteenth "end", "end". In the second group the sixteenths at the edges have no
         // neighbour for their second beam, so they get hooks pointing into the group.
         EXPECT_EQ(Texts(doc, "beam"),
                   (TStrings{"begin", "continue", "begin", "end", "end", "begin", "forward hook",
                             "continue", "end", "backward hook"}));
       }},
      {"GraceNotesSlurArticulations",
       [] {
         return OneStaff({Time(4, 4), Note(0, 3, test::kFileGrace), Note(0, 2, test::kFileGrace),
                          Note(1, 2, test::kFileSlurOut | test::kFileStaccato),
                          Note(2, 2, test::kFileAccent),
                          Note(3, 2, test::kFileSlurIn | test::kFileTenuto), Note(3)});
       },
       [](const TMusicXmlDoc& doc) {
         const auto graces = doc.All("grace");
         ASSERT_EQ(graces.size(), 2u);
         // Of the two grace notes the eighth is slashed and the quarter is not.
         EXPECT_EQ(TMusicXmlDoc::Attr(graces[0], "slash"), "yes");
         EXPECT_EQ(TMusicXmlDoc::Attr(graces[1], "slash"), "(none)");
         EXPECT_EQ(Texts(doc, "duration").size(), 4u);  // grace notes take no time
         // The accented note between has no slur flag; the slur passes over it, with one start and
         // one stop.
         EXPECT_EQ(Attrs(doc, "slur", "type"), (TStrings{"start", "stop"}));
         EXPECT_EQ(doc.All("staccato").size(), 1u);
         EXPECT_EQ(doc.All("accent").size(), 1u);
         EXPECT_EQ(doc.All("tenuto").size(), 1u);
       }},
      {"ClefsWithOctaveShiftAndChanges",
       [] {
         return OneStaff(
             {Clef(0, 2), Note(0), Note(0), Clef(1), Note(0), Note(0), Bar(), Clef(2), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(Texts(doc, "sign"), (TStrings{"G", "F", "C"}));
         EXPECT_EQ(Texts(doc, "line"), (TStrings{"2", "4", "3"}));
         // One entry for three clefs: the later ones, without a shift, write no element at all.
         EXPECT_EQ(Texts(doc, "clef-octave-change"), TStrings{"-1"});
         // The same position 0 read under three clefs: B3 in treble an octave down, D3 in bass, C4
         // in alto.
         EXPECT_EQ(Pitches(doc), (TStrings{"B3", "B3", "D3", "D3", "C4"}));
       }},
      {"TimeSignaturesAndTheirChanges",
       [] {
         return OneStaff({Time(4, 2, 1), Note(0), Note(0), Note(0), Note(0), Bar(), Time(6, 3),
                          Note(0, 2, test::kFileDotted), Note(0, 2, test::kFileDotted), Bar(),
                          Time(4, 2, 2), Note(0, 0)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(Texts(doc, "beats"), (TStrings{"4", "6", "4"}));
         EXPECT_EQ(Texts(doc, "beat-type"), (TStrings{"4", "8", "4"}));
         // Alla breve over 4/4 cannot be said: the numbers are what plays.
         EXPECT_EQ(Attrs(doc, "time", "symbol"), (TStrings{"common", "(none)", "(none)"}));
         EXPECT_EQ(doc.All("measure").size(), 3u);
       }},
      {"BarLinesAndRepeatsWithCounts",
       [] {
         std::vector<Bytes> items = {Time(1, 2),
                                     Note(0),
                                     Bar(kBarDouble),
                                     Note(0),
                                     Bar(kBarLocalRepeatOpen),
                                     Note(0),
                                     Bar(kBarLocalRepeatClose, 3),
                                     Note(0),
                                     Bar(kBarMasterRepeatOpen),
                                     Note(0),
                                     Bar(kBarMasterRepeatClose),
                                     Note(0)};
         return OneStaff(items);
       },
       [](const TMusicXmlDoc& doc) {
         // Five bar lines of the song differ from the plain one. The sixth style closes the piece
         // after the last note, where the song has no bar line item, and it brings no repeat.
         EXPECT_EQ(Texts(doc, "bar-style"),
                   (TStrings{"light-light", "heavy-light", "light-heavy", "heavy-light",
                             "light-heavy", "light-heavy"}));
         EXPECT_EQ(Attrs(doc, "repeat", "direction"),
                   (TStrings{"forward", "backward", "forward", "backward"}));
         EXPECT_EQ(Attrs(doc, "repeat", "times"), (TStrings{"(none)", "3", "(none)", "(none)"}));
       }},
      {"NumberedEndings",
       [] {
         return OneStaff({Time(1, 2), Bar(kBarMasterRepeatOpen), Note(0), Bar(), Ending(0b1),
                          Note(1), Bar(kBarMasterRepeatClose), Ending(0b110), Note(2),
                          Bar(kBarDouble), Note(3)});
       },
       [](const TMusicXmlDoc& doc) {
         // The number stands on both the start and the end of each bracket.
         EXPECT_EQ(Attrs(doc, "ending", "number"), (TStrings{"1", "1", "2, 3", "2, 3"}));
         // The first bracket ends at a repeat and is closed with "stop"; the second ends at a
         // double bar and is left open with "discontinue".
         EXPECT_EQ(Attrs(doc, "ending", "type"),
                   (TStrings{"start", "stop", "start", "discontinue"}));
       }},
      {"JumpsCarrySoundsThatPlayThem",
       [] {
         return OneStaff({Time(1, 2), Flow(1), Note(0), Flow(3), Bar(), Note(0), Flow(2), Bar(),
                          Note(0), Flow(8), Bar(), Flow(0), Note(0), Bar(), Note(0), Flow(4)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(doc.All("segno").size(), 1u);
         EXPECT_EQ(doc.All("coda").size(), 1u);
         EXPECT_EQ(Texts(doc, "words"), (TStrings{"To Coda", "Fine", "D.S. al Coda", "D.C."}));
         // Six flow items give six <sound> elements in song order: segno, To Coda, Fine, D.S. al
         // Coda, coda, D.C. The indexes below count in this order.
         EXPECT_EQ(Attrs(doc, "sound", "segno"),
                   (TStrings{"segno", "(none)", "(none)", "(none)", "(none)", "(none)"}));
         EXPECT_EQ(Attrs(doc, "sound", "dalsegno"),
                   (TStrings{"(none)", "(none)", "(none)", "segno", "(none)", "(none)"}));
         EXPECT_EQ(Attrs(doc, "sound", "tocoda")[1], "coda");
         EXPECT_EQ(Attrs(doc, "sound", "fine")[2], "yes");
         EXPECT_EQ(Attrs(doc, "sound", "coda")[4], "coda");
         EXPECT_EQ(Attrs(doc, "sound", "dacapo")[5], "yes");
       }},
      {"DynamicsAndHairpins",
       [] {
         return OneStaff({Dynamic(4), Note(0), DynamicChange(0), Note(0), Note(0), Dynamic(6),
                          Note(0), DynamicChange(2), Note(0), DynamicChange(4), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(doc.All("mf").size(), 1u);
         EXPECT_EQ(doc.All("ff").size(), 1u);
         EXPECT_EQ(doc.All("sfz").size(), 1u);
         // The crescendo becomes a wedge because the ff after it gives it an end, and that is
         // where the stop is written.
         EXPECT_EQ(Attrs(doc, "wedge", "type"), (TStrings{"crescendo", "stop"}));
         // A change that leads to no dynamic stays a word.
         EXPECT_EQ(Texts(doc, "words"), TStrings{"dim."});
         // MusicXML states loudness as a percentage of velocity 90, so 83.33 stands for velocity
         // 75.
         EXPECT_EQ(Attrs(doc, "sound", "dynamics")[0], "83.33");
       }},
      {"TempoMarksAndChanges",
       [] {
         test::TTempoFields tempo;
         tempo.Tempo = 120;
         tempo.TempoBase = 3;
         tempo.Text = "Allegro";
         return OneStaff({test::TempoRecord(kRev, tempo), Note(0), TempoChange(6), Note(0),
                          TempoChange(1), Note(0), TempoChange(0), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(Texts(doc, "words"), (TStrings{"Allegro", "rit."}));
         EXPECT_EQ(Texts(doc, "beat-unit"), TStrings{"quarter"});
         EXPECT_EQ(doc.All("beat-unit-dot").size(), 1u);
         // 120 quarters a minute are 120 / 1.5 = 80 dotted quarters. The printed mark counts the
         // dotted beat, while the <sound> below keeps quarters, as MusicXML defines its tempo.
         EXPECT_EQ(Texts(doc, "per-minute"), TStrings{"80"});
         EXPECT_EQ(Attrs(doc, "sound", "tempo"), TStrings{"120"});
         // The fermata holds the note after it, the breath mark follows the one before.
         const auto notes = doc.All("note");
         // notes[2] stands between the fermata item and the breath item, so both marks belong to
         // it.
         EXPECT_NE(notes[2]->FirstChildElement("notations"), nullptr);
         EXPECT_EQ(doc.All("fermata").size(), 1u);
         EXPECT_EQ(doc.All("breath-mark").size(), 1u);
         EXPECT_NE(doc.All("fermata", notes[2]).size(), 0u);
         EXPECT_NE(doc.All("breath-mark", notes[2]).size(), 0u);
       }},
      {"PedalTextStylesAndPatches",
       [] {
         test::TTextExpressionFields text;
         text.Text = "espr. \x01 bell";
         test::TPatchFields patch;
         patch.Program = 41;
         return OneStaff({test::SustainPedalRecord(kRev, {.PedalDown = 1}), Note(0),
                          test::SustainPedalRecord(kRev, {.PedalDown = 0}), Note(0),
                          test::TextExpressionRecord(kRev, text),
                          test::PerformanceStyleRecord(kRev, {.StyleIndex = 9}),
                          test::PatchRecord(kRev, patch), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         EXPECT_EQ(Attrs(doc, "pedal", "type"), (TStrings{"start", "stop"}));
         // A third <sound> in the document has no part in the pedal, hence "(none)".
         EXPECT_EQ(Attrs(doc, "sound", "damper-pedal"), (TStrings{"yes", "no", "(none)"}));
         // XML 1.0 cannot hold the control character 1, not even as a reference, so it is written
         // as four visible characters: backslash, x, 0, 1.
         EXPECT_EQ(Texts(doc, "words"), (TStrings{"espr. \\x01 bell", "marc."}));
         EXPECT_EQ(Texts(doc, "midi-program"), TStrings{"41"});
       }},
      {"LyricsEveryVerseSyllablesAndExtenders",
       [] {
         TSongSpec song = OneStaff({Note(0), Note(0), Note(0, 2, test::kFileTieOut),
                                    Note(0, 2, test::kFileTieIn), Note(0)});
         song.Staffs[0].HasLyrics = 1;
         // Each syllable comes with the separator before it: 1 opens the line, 45 is a hyphen and
         // 32 a space. "Ky" and "ri" are therefore one word, "e" a new one.
         song.Staffs[0].LyricsRecord = test::LyricsRecord(
             kRev, {test::LyricLineImage({{1, "Ky"}, {45, "ri"}, {32, "e"}, {32, "\"son\"&<"}}),
                    test::LyricLineImage({{1, "A"}, {32, "\x81men"}})});
         return song;
       },
       [](const TMusicXmlDoc& doc) {
         // Syllables come note by note, verse 1 before verse 2. The second verse has two, so from
         // the third note on the first verse is alone. Byte 0x81 has no character in Windows-1252
         // and is written as an escape, while quotes, & and < come back unchanged.
         EXPECT_EQ(Texts(doc, "text"), (TStrings{"Ky", "A", "ri", "\\x81men", "e", "\"son\"&<"}));
         EXPECT_EQ(Attrs(doc, "lyric", "number"), (TStrings{"1", "2", "1", "2", "1", "1"}));
         EXPECT_EQ(Texts(doc, "syllabic"),
                   (TStrings{"begin", "single", "end", "single", "single", "single"}));
         // The tied note takes no syllable: "e" is held over it.
         const auto notes = doc.All("note");
         EXPECT_EQ(doc.All("extend", notes[2]).size(), 1u);
         EXPECT_EQ(doc.All("lyric", notes[3]).size(), 0u);
       }},
      {"PartsStavesGroupsAndInstruments",
       [] {
         TSongSpec song;
         song.Title = "Suite";
         song.Author = "Someone";
         song.Copyright1 = "(c) 1999";
         TStaffSpec upper = Staff({Note(0)}, "Piano");
         upper.StaffStyle = 1;
         upper.Program = 1;
         TStaffSpec lower = Staff({Clef(1), Note(0)}, "Left");
         lower.StaffStyle = 2;
         lower.Program = 1;
         TStaffSpec violin = Staff({Note(0)}, "Violin");
         // Violin and viola share a style of their own, which puts the two separate parts in a
         // bracket.
         violin.StaffStyle = 3;
         violin.Channel = 3;
         violin.Program = 41;
         violin.Volume = 64;
         violin.Pan = 0;
         TStaffSpec viola = Staff({Note(0)}, "Viola\x02");
         viola.StaffStyle = 3;
         viola.Muted = 1;
         TStaffSpec harpUp = Staff({Note(0)}, "Harp & 'Lyre' <1>");
         harpUp.StaffStyle = 1;
         harpUp.Channel = 5;
         TStaffSpec harpDown = Staff({Note(0)}, "Harp low");
         harpDown.StaffStyle = 2;
         // Unlike the piano pair, the two harp staves play on different channels. They remain two
         // parts, held together by a brace, where the piano becomes one part with two staves.
         harpDown.Channel = 6;
         song.Staffs = {upper, lower, violin, viola, harpUp, harpDown};
         return song;
       },
       [](const TMusicXmlDoc& doc) {
         // The joined piano part takes the upper staff's name, so "Left" appears nowhere.
         EXPECT_EQ(Texts(doc, "part-name"),
                   (TStrings{"Piano", "Violin", "Viola\\x02", "Harp & 'Lyre' <1>", "Harp low"}));
         EXPECT_EQ(Texts(doc, "staves"), TStrings{"2"});
         EXPECT_EQ(Texts(doc, "group-symbol"), (TStrings{"bracket", "brace"}));
         EXPECT_EQ(Attrs(doc, "part-group", "type"), (TStrings{"start", "stop", "start", "stop"}));
         // Channels count from 0 in the song and from 1 in MusicXML: 3, 5 and 6 become 4, 6 and 7.
         EXPECT_EQ(Texts(doc, "midi-channel"), (TStrings{"1", "4", "1", "6", "7"}));
         EXPECT_EQ(Texts(doc, "midi-program"), (TStrings{"1", "41"}));
         // Volume is a percentage of 127: 64 / 127 is 50.39 %. Pan 0, the far left, becomes -90
         // degrees.
         EXPECT_EQ(Texts(doc, "volume")[1], "50.39");
         EXPECT_EQ(Texts(doc, "volume")[2], "0.00");  // muted
         EXPECT_EQ(Texts(doc, "pan")[1], "-90.00");
         EXPECT_EQ(doc.All("part").size(), 5u);
         EXPECT_EQ(Texts(doc, "work-title"), TStrings{"Suite"});
         EXPECT_EQ(Texts(doc, "creator"), TStrings{"Someone"});
         EXPECT_EQ(Texts(doc, "rights"), TStrings{"(c) 1999"});
         EXPECT_EQ(Texts(doc, "credit-words"), (TStrings{"Suite", "Someone", "(c) 1999"}));
         // The lower staff of the piano is staff 2 of its part, in the bass clef.
         const auto piano = doc.All("part")[0];
         EXPECT_EQ(Texts(doc, "sign").size(), 6u);
         EXPECT_EQ(TMusicXmlDoc::Text(doc.All("note", piano)[1], "staff"), "2");
         EXPECT_EQ(TMusicXmlDoc::Pitch(doc.All("note", piano)[1]), "D3");
         // One <backup> returns to the start of the measure before the second staff is written.
         EXPECT_EQ(doc.All("backup", piano).size(), 1u);
       }},
      {"TranspositionIsWrittenNotPlayed",
       [] {
         TSongSpec song = OneStaff({Note(0)});
         song.Staffs[0].Transposition = -14;
         return song;
       },
       [](const TMusicXmlDoc& doc) {
         // The pitch stays as notated. -14 semitones split into one octave down (-12) and -2 more,
         // which is one letter step, hence chromatic -2, diatonic -1 and octave-change -1.
         EXPECT_EQ(Pitches(doc), TStrings{"B4"});
         EXPECT_EQ(Texts(doc, "chromatic"), TStrings{"-2"});
         EXPECT_EQ(Texts(doc, "diatonic"), TStrings{"-1"});
         EXPECT_EQ(Texts(doc, "octave-change"), TStrings{"-1"});
       }},
      {"AnIncompleteFirstBarIsAPickup",
       [] {
         return OneStaff({Time(3, 2), Note(0), Bar(), Note(0), Note(0), Note(0), Bar(), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         const auto measures = doc.All("measure");
         ASSERT_EQ(measures.size(), 3u);
         EXPECT_EQ(TMusicXmlDoc::Attr(measures[0], "implicit"), "yes");
         // One quarter in 3/4 falls short, so the bar is numbered 0 and the first full bar keeps
         // number 1.
         EXPECT_EQ(Attrs(doc, "measure", "number"), (TStrings{"0", "1", "2"}));
       }},
      {"ASongWithoutBarLinesKeepsEveryNote",
       [] {
         std::vector<Bytes> items = {Time(4, 2)};
         for (int i = 0; i < 23; ++i) items.push_back(Note(i % 7));
         return OneStaff(items);
       },
       [](const TMusicXmlDoc& doc) {
         // Without bar line items there is one measure, holding all 23 quarters although the
         // signature allows 4; the exporter adds no bar lines of its own.
         EXPECT_EQ(doc.All("measure").size(), 1u);
         EXPECT_EQ(doc.All("note").size(), 23u);
       }},
      {"ABarLongerThanItsSignatureIsWrittenWhole",
       [] {
         return OneStaff(
             {Time(2, 2), Note(0), Note(0), Note(0), Note(0), Note(0), Bar(), Note(0), Note(0)});
       },
       [](const TMusicXmlDoc& doc) {
         const auto measures = doc.All("measure");
         ASSERT_EQ(measures.size(), 2u);
         // Five quarters under 2/4 stay together: notes are neither cut off nor moved to the next
         // measure.
         EXPECT_EQ(doc.All("note", measures[0]).size(), 5u);
       }},
  };
  return cases;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TFeatureCase. Without it a case would be printed as raw bytes.
void PrintTo(const TFeatureCase& c, std::ostream* out) {
  *out << c.Name;
}

// Empty because each test builds all it needs from its parameter.
class MusicXmlFeature : public testing::TestWithParam<TFeatureCase> {};

TEST_P(MusicXmlFeature, ReadsBackAsWritten) {
  const std::string text = Written(GetParam().Song());
  ASSERT_FALSE(text.empty());
  const TMusicXmlDoc doc(text);
  ASSERT_TRUE(doc.Parsed) << text;
  EXPECT_EQ(TMusicXmlDoc::Attr(doc.All("score-partwise")[0], "version"), "4.0");
  // An ASSERT that fails inside Check leaves Check alone and not this test, so the next line still
  // runs and adds the whole document to the report.
  GetParam().Check(doc);
  if (testing::Test::HasFailure()) ADD_FAILURE() << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, MusicXmlFeature, testing::ValuesIn(FeatureCases()),
                         [](const testing::TestParamInfo<TFeatureCase>& param) {
                           // Names the test after its case instead of a running number, so that
                           // one feature can be picked with a filter.
                           return param.param.Name;
                         });

// Every part has as many measures as the longest, so that readers line them up.
TEST(MusicXmlExport, ShortPartsAreFilledToTheLongest) {
  TSongSpec song;
  song.Staffs = {Staff({Time(1, 2), Note(0), Bar(), Note(0), Bar(), Note(0)}),
                 Staff({Time(1, 2), Note(0)})};
  const TMusicXmlDoc doc(Written(song));
  const auto parts = doc.All("part");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(doc.All("measure", parts[1]).size(), 3u);
  // The two missing measures are filled with one whole-measure rest each. The songs hold no rests,
  // so these are the fillers alone.
  EXPECT_EQ(Attrs(doc, "rest", "measure"), (TStrings{"yes", "yes"}));
}

// Songs of every family of file layouts, of every item kind: each note and rest of the model
// is a <note> of the document, none dropped, whatever the bars.
TEST(MusicXmlExport, EveryRevisionWritesEveryNoteAndRest) {
  for (int revision : {2, 4, 7, 10, 12, 14, 15}) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    TSongSpec song;
    song.Revision = revision;
    for (unsigned seed : {1u, 2u}) {
      // Different seeds give the staves different music, so their bar counts may differ and the
      // shorter part may get fillers.
      TStaffSpec staff =
          Staff(test::MixedItems(revision, 400, seed), "Staff " + std::to_string(seed));
      song.Staffs.push_back(staff);
    }
    const test::TTempDir dir;
    const test::TLoadedSong loaded = test::LoadSongBytes(dir, test::WriteSong(song));
    ASSERT_TRUE(loaded.Score);
    int expected = 0;
    for (int s = 0; s < loaded.Score->StaffCount(); ++s) {
      const TMusicStaff& staff = *loaded.Score->GetStaff(s);
      // The first and last items of a staff are left out of the count.
      for (int i = 1; i < staff.LastIndex(); ++i) {
        const TNotatedItem* item = staff.GetItem(i);
        if (!item->IsDurational()) continue;
        // Counted from the loaded model, not the document. One item can hold notes and a rest
        // together, and MusicXML writes a rest as a <note> too, so both add up.
        expected += item->GetNoteCount() + (item->HasRest() ? 1 : 0);
      }
    }
    const TMusicXmlDoc doc(MusicXmlText(*loaded.Score));
    ASSERT_TRUE(doc.Parsed);
    // A part with fewer bars than the longest is filled with bar rests that no item stands
    // for: they close its measures.
    int notes = 0;
    for (Xml part : doc.All("part")) {
      const auto measures = doc.All("measure", part);
      std::size_t own = measures.size();
      while (own > 0) {
        const auto rests = doc.All("rest", measures[own - 1]);
        // Walks back from the end over measures whose one <note> is a whole-measure rest and stops
        // at the first that is anything else. The size tests come first, so rests[0] is read only
        // when it exists.
        if (doc.All("note", measures[own - 1]).size() != 1 || rests.size() != 1 ||
            TMusicXmlDoc::Attr(rests[0], "measure") != "yes")
          break;
        --own;
      }
      for (std::size_t m = 0; m < own; ++m)
        notes += static_cast<int>(doc.All("note", measures[m]).size());
    }
    EXPECT_EQ(notes, expected);
  }
}

}  // namespace
}  // namespace ql
