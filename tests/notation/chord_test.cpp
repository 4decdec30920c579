/*
 * Pins down how chords order, arrange, accept and give back their notes, and how a rest-chord
 * answers for the chord part it holds. ChordOf inserts notes unchecked and arranges once, for
 * tests of the arrangement itself, while BuiltChord goes through AddNote, which may refuse a note.
 * The small helpers then read one property of every note as a list of ints, to compare with a
 * table row. Positions grow downward from the centre line at 0, so the lowest note has the largest
 * number and comes first in each list.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "notation/chord.h"

namespace ql {
namespace {

using A = TSongNote::TAttribute;
using Ints = std::vector<int>;

constexpr int D = kStemDown;
constexpr int U = kStemUp;

// The tables fill this by position, so the order of the fields matters: {4, 0, 2, out} is position
// 4, stem 0, duration code 2 and the attribute mask out. Fields left off the end keep the
// defaults, a plain quarter without an accidental.
struct TNoteSpec {
  int Position;
  int Stem = kStemDefault;
  int Code = kDurationQuarter;
  int Attributes = 0;
  int Accidental = kAccidentalNone;
};

// The attribute enumerators are bit numbers, not masks. Turned into masks they can be joined with
// | and compared with a whole Attributes field, which also catches a bit that should not be there.
int Bit(int attribute) {
  return 1 << attribute;
}

std::unique_ptr<TMusicNote> MakeNote(const TNoteSpec& spec) {
  auto note = std::make_unique<TMusicNote>(spec.Position, spec.Code,
                                           static_cast<uint16_t>(spec.Attributes), spec.Accidental);
  note->SetStemDirection(spec.Stem);
  return note;
}

// A chord of exactly these notes, inserted in the order given and then arranged.
std::unique_ptr<TChordData> ChordOf(const std::vector<TNoteSpec>& notes,
                                    int chordStem = kStemDefault, int attributes = 0) {
  auto chord = std::make_unique<TChordData>();
  // The stem and attributes go on before the arrangement, because ArrangeChord reads them to
  // choose the stem note and to hand marks to the notes.
  chord->SetStemDirection(chordStem);
  chord->Attributes = static_cast<uint16_t>(attributes);
  for (const TNoteSpec& spec : notes) chord->InsertNote(MakeNote(spec));
  chord->ArrangeChord();
  return chord;
}

template <typename F>
Ints EachNote(const TMusicNote& chord, F value) {
  // Index 0 is the lowest note, so expected lists read from the bottom of the chord to the top,
  // whatever order the notes were inserted in.
  Ints values;
  for (int i = 0; i < chord.GetNoteCount(); ++i) values.push_back(value(*chord.GetNote(i)));
  return values;
}

Ints Positions(const TMusicNote& chord) {
  return EachNote(chord, [](const TMusicNote& n) { return int{n.Position}; });
}

Ints Stems(const TMusicNote& chord) {
  return EachNote(chord, [](const TMusicNote& n) { return int{n.StemDirection}; });
}

Ints Shifted(const TMusicNote& chord) {
  return EachNote(chord, [](const TMusicNote& n) { return n.HeadShifted ? 1 : 0; });
}

Ints TiesDown(const TMusicNote& chord) {
  return EachNote(chord, [](const TMusicNote& n) { return n.TieDown ? 1 : 0; });
}

// The expected stems follow from the arrangement as well: with notes at 2, 0 and -2 the outer two
// are equally far from the centre, the highest decides, and all stems go down. Where the notes
// bring opposite stems, both voices are kept.
TEST(Chord, NotesAreKeptFromTheLowestUp) {
  struct Case {
    std::vector<TNoteSpec> In;
    Ints Positions, Stems;
  };
  const Case cases[] = {
      {{{-2}, {0}, {2}}, {2, 0, -2}, {D, D, D}},
      {{{2}, {-2}, {0}}, {2, 0, -2}, {D, D, D}},
      // At one position the stem-down voice comes first, whatever the order of arrival.
      {{{0, U}, {0, D}}, {0, 0}, {D, U}},
      {{{0, D}, {0, U}}, {0, 0}, {D, U}},
      {{{-1, U}, {3, D}, {0, U}, {3, D}}, {3, 3, 0, -1}, {D, D, U, U}},
  };
  for (const Case& c : cases) {
    auto chord = ChordOf(c.In);
    EXPECT_EQ(Positions(*chord), c.Positions);
    EXPECT_EQ(Stems(*chord), c.Stems);
  }
}

TEST(Chord, QueriesOfItsNotes) {
  auto chord = ChordOf({{-2}, {2}, {0}});
  EXPECT_EQ(chord->GetNoteCount(), 3);
  EXPECT_EQ(chord->FirstNote()->Position, 2);
  EXPECT_EQ(chord->LastNote()->Position, -2);
  // An index outside 0 to count - 1 gives null and not an error, at both ends.
  EXPECT_EQ(chord->GetNote(3), nullptr);
  EXPECT_EQ(chord->GetNote(-1), nullptr);
  EXPECT_EQ(chord->FindNoteAt(0), chord->GetNote(1));
  EXPECT_EQ(chord->FindNoteAt(1), nullptr);
  EXPECT_EQ(chord->FindNoteAt(-2), chord->GetNote(2));
  // Top means highest on the staff, hence the smaller number: -2 is the top and 2 the bottom.
  EXPECT_EQ(chord->GetTopPosition(), -2);
  EXPECT_EQ(chord->GetBottomPosition(), 2);
  EXPECT_TRUE(chord->IsNote() && chord->HasPitches());
  EXPECT_EQ(chord->GetItemType(), kChordItem);

  // A chord without notes must still answer each query with null, zero or false, and arranging it
  // must leave it a plain quarter.
  TChordData empty;
  EXPECT_EQ(empty.GetNoteCount(), 0);
  EXPECT_EQ(empty.FirstNote(), nullptr);
  EXPECT_EQ(empty.LastNote(), nullptr);
  EXPECT_EQ(empty.FindNoteAt(0), nullptr);
  EXPECT_EQ(empty.GetStaffPosition(), 0);
  EXPECT_EQ(empty.GetTopPosition(), 0);
  EXPECT_FALSE(empty.HasSplitStem());
  EXPECT_FALSE(empty.HasMixedDurations());
  empty.ArrangeChord();
  EXPECT_EQ(empty.DurationCode, kDurationQuarter);
  EXPECT_EQ(empty.Accidental, kAccidentalNone);
  EXPECT_EQ(empty.Attributes, 0);
}

// The result is the midpoint of the outer notes, with halves rounded away from zero. For 0 and -3
// the midpoint -1.5 becomes -2, and for 6 and -1 the midpoint 2.5 becomes 3. For 5 and 1 it is
// exactly 3, so nothing is rounded.
TEST(Chord, StaffPositionLeansTowardTheOuterNote) {
  struct Case {
    std::vector<TNoteSpec> Notes;
    int Position;
  };
  const Case cases[] = {
      {{{2}, {-2}}, 0},   {{{0}, {-3}}, -2}, {{{5}, {1}}, 3},
      {{{-1}, {-6}}, -4}, {{{6}, {-1}}, 3},  {{{3}}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChordOf(c.Notes)->GetStaffPosition(), c.Position)
        << c.Notes.front().Position << ".." << c.Notes.back().Position;
  }
}

// The chord takes its Position from one outer note, the stem note. Without a stem set by hand, the
// note farther from the centre wins and the stem points back to the centre: for 4 and -1 that is
// 4, stem up. A stem set by hand picks the note at the stem's end instead, so up takes the highest
// and down the lowest. Notes whose stems all agree are overruled, but opposite stems mean two
// voices and stay.
TEST(Chord, ArrangementChoosesTheStemNote) {
  struct Case {
    const char* Name;
    std::vector<TNoteSpec> Notes;
    int ChordStem;
    int Position;
    Ints Stems;
  };
  const Case cases[] = {
      {"equal distances: the highest note", {{3}, {-3}}, kStemDefault, -3, {D, D}},
      {"lowest farther out", {{4}, {-1}}, kStemDefault, 4, {U, U}},
      {"highest farther out", {{1}, {-5}}, kStemDefault, -5, {D, D}},
      {"highest on the centre line", {{2}, {0}}, kStemDefault, 2, {U, U}},
      {"all above the centre", {{0}, {-2}}, kStemDefault, -2, {D, D}},
      {"stem up by hand", {{2}, {-2}}, kStemUp, -2, {U, U}},
      {"stem down by hand", {{2}, {-2}}, kStemDown, 2, {D, D}},
      {"given stems are overruled", {{2, D}, {-2, D}}, kStemUp, -2, {U, U}},
      {"split stems are kept", {{2, D}, {-2, U}}, kStemDefault, -2, {D, U}},
  };
  for (const Case& c : cases) {
    auto chord = ChordOf(c.Notes, c.ChordStem);
    EXPECT_EQ(chord->Position, c.Position) << c.Name;
    EXPECT_EQ(Stems(*chord), c.Stems) << c.Name;
  }
}

TEST(Chord, ArrangementTakesLengthAndDotsFromTheStemNote) {
  // The note at 4 is farther from the centre than the one at -1, so it is the stem note and its
  // dotted half replaces the chord's own length and double dot. The tie bits given to the chord
  // are worked out anew from the notes.
  auto chord = ChordOf({{4, kStemDefault, kDurationHalf, Bit(A::Dotted)},
                        {-1, kStemDefault, kDurationEighth, Bit(A::DoubleDotted)}},
                       kStemDefault, Bit(A::DoubleDotted) | Bit(A::TieOut) | Bit(A::TieIn));
  EXPECT_EQ(chord->DurationCode, kDurationHalf);
  EXPECT_TRUE(chord->HasAttribute(A::Dotted));
  EXPECT_FALSE(chord->HasAttribute(A::DoubleDotted));
  EXPECT_FALSE(chord->HasAttribute(A::TieOut));  // no note ties
  EXPECT_FALSE(chord->HasAttribute(A::TieIn));
  // A half of 384 ticks plus half as much again for the dot gives 576.
  EXPECT_EQ(chord->GetDuration(), 576);
  EXPECT_TRUE(chord->HasMixedDurations());
  EXPECT_FALSE(ChordOf({{4}, {-1}})->HasMixedDurations());
}

TEST(Chord, ArrangementHandsTheChordsMarksToItsStemVoice) {
  const int marks = Bit(A::Accent) | Bit(A::Staccato) | Bit(A::Tenuto) | Bit(A::SlurOut);
  // Lower voice stems down and the chord's stem goes up: only the upper voice is marked.
  auto chord =
      ChordOf({{3, D, kDurationQuarter, Bit(A::Tenuto) | Bit(A::SlurIn)}, {-3, U}}, U, marks);
  // Visibility and ItemColor are plain fields, so setting them changes only the chord. They have
  // to be set before a call that arranges again, or the notes would not receive them.
  chord->Visibility = kVisibilityNever;
  chord->ItemColor = 2;
  chord->SetExtraNoteSpacing(5);
  chord->SetSlurDirection(kCurveDown);
  chord->SetTieDirection(kCurveUp);
  chord->SetTripletPart(kGroupPartFirst);  // arranges again
  chord->SetBeamPart(kGroupPartEnd);

  const TMusicNote& lower = *chord->GetNote(0);
  const TMusicNote& upper = *chord->GetNote(1);
  // Whole masks are compared, so this also shows what is not passed on: Tenuto is missing from the
  // upper note although the chord has it.
  EXPECT_EQ(upper.Attributes, Bit(A::ChordMember) | Bit(A::Accent) | Bit(A::Staccato) |
                                  Bit(A::SlurOut) | Bit(A::TieDirectionSet) |
                                  Bit(A::SlurDirectionSet));
  EXPECT_EQ(upper.BeamPart, kGroupPartEnd);
  EXPECT_EQ(upper.TripletPart, kGroupPartFirst);
  // The lower note came with Tenuto and SlurIn of its own, and the arrangement has cleared both.
  // What belongs to the chord as a whole, such as colour, spacing and curve directions, reaches
  // this voice too; articulations, beam and triplet parts do not.
  EXPECT_EQ(lower.Attributes,
            Bit(A::ChordMember) | Bit(A::TieDirectionSet) | Bit(A::SlurDirectionSet));
  EXPECT_EQ(lower.BeamPart, kGroupPartNone);
  EXPECT_EQ(lower.TripletPart, kGroupPartNone);
  for (const TMusicNote* note : {&lower, &upper}) {
    EXPECT_EQ(note->Visibility, kVisibilityNever);
    EXPECT_EQ(note->ItemColor, 2);
    EXPECT_EQ(note->ExtraNoteSpacing, 5);
    EXPECT_EQ(note->SlurDirection(), kCurveDown);
    EXPECT_EQ(note->TieDirection(), kCurveUp);
  }
  // The chord keeps its own marks; only its notes lost theirs.
  EXPECT_TRUE(chord->HasAttribute(A::Tenuto));

  // With a single stem there is no second voice to leave out, and Tenuto reaches both notes.
  auto tenuto = ChordOf({{1}, {-1}}, kStemDefault, Bit(A::Tenuto));
  EXPECT_EQ(Ints({tenuto->GetNote(0)->HasAttribute(A::Tenuto),
                  tenuto->GetNote(1)->HasAttribute(A::Tenuto)}),
            Ints({1, 1}));
}

// In a chord with one stem the highest tied note ties up and the lowest down, and those between
// follow their side of the centre, where 0 counts as not above. So 1, -1, -3 gives down, up, up,
// and 4, 2, 0 gives down, down, up. Only notes with TieOut take part in this.
TEST(Chord, ArrangementDerivesTieDirections) {
  const int out = Bit(A::TieOut);
  struct Case {
    const char* Name;
    std::vector<TNoteSpec> Notes;
    Ints TiesDown;
  };
  const Case cases[] = {
      {"split: each voice ties away", {{2, D, 2, out}, {-2, U, 2, out}}, {1, 0}},
      {"highest above the centre", {{1, 0, 2, out}, {-1, 0, 2, out}, {-3, 0, 2, out}}, {1, 0, 0}},
      {"all above the centre: the lowest ties down", {{-1, 0, 2, out}, {-3, 0, 2, out}}, {1, 0}},
      {"none above: all but the highest tie down",
       {{4, 0, 2, out}, {2, 0, 2, out}, {0, 0, 2, out}},
       {1, 1, 0}},
      // A note without a tie, or one a tie reaches, keeps its direction (the new-note
      // default: down at or below the centre).
      {"untied notes keep theirs", {{4}, {-3, 0, 2, out}}, {1, 0}},
      {"tied-into notes keep theirs", {{4, 0, 2, out}, {2, 0, 2, Bit(A::TieIn)}}, {1, 1}},
      // A note held on curves by this chord, not by the one its tie came from.
      {"carried-on ties curve by this chord",
       {{4, 0, 2, out | Bit(A::TieIn)}, {2, 0, 2, out | Bit(A::TieIn)}},
       {1, 0}},
  };
  for (const Case& c : cases) {
    auto chord = ChordOf(c.Notes);
    EXPECT_EQ(TiesDown(*chord), c.TiesDown) << c.Name;
    EXPECT_TRUE(chord->HasAttribute(A::TieOut)) << c.Name;
  }
  // One note with TieIn is enough for the chord to have it, and it does not bring TieOut along.
  auto into = ChordOf({{0}, {-2, 0, 2, Bit(A::TieIn)}});
  EXPECT_TRUE(into->HasAttribute(A::TieIn));
  EXPECT_FALSE(into->HasAttribute(A::TieOut));

  // A direction set on the chord holds for every note.
  auto forced = std::make_unique<TChordData>();
  // Built by hand because the direction has to be on the chord before it is arranged. Notes at 4
  // and 2 start with their ties down, so two zeros can only come from the chord's setting.
  forced->SetTieDirection(kCurveUp);
  for (int p : {4, 2}) forced->InsertNote(MakeNote({p, 0, 2, out}));
  forced->ArrangeChord();
  EXPECT_EQ(TiesDown(*forced), Ints({0, 0}));
}

// Notes one step apart cannot share a column, and the upper one of such a pair is shifted. Stem up
// leaves the other heads unshifted: 1, 0, -1 gives 0, 1, 0. Stem down with two columns makes the
// shifted side the usual one: 2, 0, -1 gives 1, 0, 1, where the note at 2 is shifted although it
// has no neighbour. A unison shares a head column for quarters or shorter values, but not for
// whole notes, a half against a quarter, or grace notes.
TEST(Chord, HeadColumnsPutSecondsOnBothSidesOfTheStem) {
  struct Case {
    const char* Name;
    std::vector<TNoteSpec> Notes;
    int ChordStem;
    bool Grace;
    int Columns;
    Ints Shifted;
    bool ChordShifted;
  };
  const Case cases[] = {
      {"second, stem up", {{0}, {-1}}, U, false, 2, {0, 1}, true},
      {"second, stem down", {{0}, {-1}}, D, false, 2, {0, 1}, true},
      {"thirds", {{2}, {0}, {-2}}, U, false, 1, {0, 0, 0}, false},
      {"cluster, stem up", {{1}, {0}, {-1}}, U, false, 2, {0, 1, 0}, true},
      {"cluster, stem down", {{1}, {0}, {-1}}, D, false, 2, {1, 0, 1}, true},
      {"thirds with a second on top, stem down", {{2}, {0}, {-1}}, D, false, 2, {1, 0, 1}, true},
      {"unison of two voices", {{0, D}, {0, U}}, kStemDefault, false, 1, {0, 0}, false},
      {"unison of short values",
       {{0, D, kDurationEighth}, {0, U, kDurationSixteenth}},
       kStemDefault,
       false,
       1,
       {0, 0},
       false},
      {"unison of whole notes",
       {{0, D, kDurationWhole}, {0, U, kDurationWhole}},
       kStemDefault,
       false,
       2,
       {1, 0},
       true},
      {"unison of a half and a quarter",
       {{0, D, kDurationHalf}, {0, U}},
       kStemDefault,
       false,
       2,
       {1, 0},
       true},
      {"unison of grace notes", {{0, D}, {0, U}}, kStemDefault, true, 2, {1, 0}, true},
  };
  for (const Case& c : cases) {
    // Grace is set on the chord and not on its notes.
    auto chord = ChordOf(c.Notes, c.ChordStem, c.Grace ? Bit(A::Grace) : 0);
    EXPECT_EQ(chord->HeadColumns(), c.Columns) << c.Name;
    EXPECT_EQ(Shifted(*chord), c.Shifted) << c.Name;
    EXPECT_EQ(chord->HeadShifted, c.ChordShifted) << c.Name;
  }
}

// Accidentals up to five steps apart need columns of their own, and from six steps on they can
// share one. In the octave case 4 and -3 are seven steps apart, as are 2 and -5, so each pair
// shares and 0 takes the third column. A double flat counts as two columns, which makes 3 with a
// sharp next to it.
TEST(Chord, AccidentalColumnsStaggerWithinASixth) {
  constexpr int S = kAccidentalSharp;
  constexpr int N = kAccidentalNone;
  struct Case {
    const char* Name;
    std::vector<TNoteSpec> Notes;  // position and accidental matter
    int Columns;
  };
  // Takes the accidental right after the position, unlike TNoteSpec, so that the rows need not
  // spell out stem and length.
  auto at = [](int position, int accidental, int attributes = 0) {
    return TNoteSpec{position, kStemDefault, kDurationQuarter, attributes, accidental};
  };
  const Case cases[] = {
      {"no accidentals", {at(2, N), at(0, N)}, 0},
      {"triad of sharps", {at(2, S), at(0, S), at(-2, S)}, 3},
      {"an octave restarts", {at(4, S), at(2, S), at(0, S), at(-3, S), at(-5, S)}, 3},
      {"a sixth apart", {at(5, S), at(0, S)}, 2},
      {"a seventh apart", {at(6, S), at(0, S)}, 1},
      {"double flat is wide", {at(0, kAccidentalDoubleFlat), at(-1, S)}, 3},
      {"plain note between", {at(2, S), at(0, N), at(-2, S)}, 2},
      {"tied-into note shows none", {at(2, S), at(0, S, Bit(A::TieIn))}, 1},
      {"same position shares a column", {at(0, S), at(0, kAccidentalFlat)}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChordOf(c.Notes)->AccidentalColumns(), c.Columns) << c.Name;
  }

  // The notes' own spacing is not counted, the chord's is; the nibble saturates.
  auto chord = std::make_unique<TChordData>();
  auto note = MakeNote(at(0, S));
  note->SetExtraAccidentalSpacing(3);
  chord->InsertNote(std::move(note));
  chord->SetExtraAccidentalSpacing(2);
  chord->ArrangeChord();
  // One column for the sharp plus the chord's spacing of 2; counting the note's 3 as well would
  // give 6.
  EXPECT_EQ(chord->AccidentalColumns(), 3);
  chord->SetExtraAccidentalSpacing(15);
  chord->ArrangeChord();
  // 1 + 15 is more than the field holds, so it stops at 7. The head columns checked next must not
  // be disturbed by the overflow.
  EXPECT_EQ(chord->AccidentalColumns(), 7);
  EXPECT_EQ(chord->HeadColumns(), 1);
}

// --- Building chords note by note -----------------------------------------------------

struct TAddCase {
  const char* Name;
  std::vector<TNoteSpec> Chord;  // added with AddNote in this order, each accepted
  int ChordStem;                 // set before the note under test is added
  TNoteSpec Added;
  bool Accepted;
  Ints Positions, Stems;  // the chord afterwards
};

std::unique_ptr<TChordData> BuiltChord(const std::vector<TNoteSpec>& notes) {
  auto chord = std::make_unique<TChordData>();
  for (const TNoteSpec& spec : notes) {
    auto note = MakeNote(spec);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. A refused note stays in the local pointer and is destroyed at the
    // end of the pass.
    EXPECT_TRUE(chord->AddNote(note)) << "building note at " << spec.Position;
  }
  return chord;
}

// Length decides the voice. A note as long as the chord joins its stem; one of another length
// opens a second voice, below with stem down or above with stem up, and once there are two voices
// a third length is refused. Voices may not cross: with a quarter at 0 and a half at 3, another
// half at 5 joins the lower voice, but a half at -4 would lie above the upper voice. A lone note
// accepts a unison as a second voice, while a chord of two notes on one stem refuses a position it
// already has.
TEST(Chord, AddNoteAcceptsNotesThatFitTheVoices) {
  constexpr int H = kDurationHalf;
  constexpr int E = kDurationEighth;
  // Marks rows that leave the chord's stem as building left it, so it must differ from every stem
  // constant.
  constexpr int Keep = -1;
  const TAddCase cases[] = {
      {"first note", {}, Keep, {2}, true, {2}, {U}},
      {"same length joins the stem", {{2}}, Keep, {0}, true, {2, 0}, {U, U}},
      {"position already held twice", {{2}, {0}}, Keep, {0}, false, {2, 0}, {U, U}},
      {"unison becomes a second voice", {{0}}, Keep, {0}, true, {0, 0}, {D, U}},
      {"third at a unison", {{0}, {0}}, Keep, {0}, false, {0, 0}, {D, U}},
      {"longer note below: lower voice", {{0}}, Keep, {3, 0, H}, true, {3, 0}, {D, U}},
      {"second voice against a chord stem", {{0}}, U, {-3, 0, H}, false, {0}, {U}},
      {"upper voice below the chord", {{-2}}, Keep, {3, U, H}, false, {-2}, {D}},
      {"lower voice above the chord", {{2}}, Keep, {-3, D, H}, false, {2}, {U}},
      {"lower voice grows", {{0}, {3, 0, H}}, Keep, {5, 0, H}, true, {5, 3, 0}, {D, D, U}},
      {"upper voice grows", {{0}, {3, 0, H}}, Keep, {-4}, true, {3, 0, -4}, {D, U, U}},
      {"lower voice note above the upper",
       {{0}, {3, 0, H}},
       Keep,
       {-4, 0, H},
       false,
       {3, 0},
       {D, U}},
      {"third length on a split stem", {{0}, {3, 0, H}}, Keep, {-4, 0, E}, false, {3, 0}, {D, U}},
      {"down stem above the chord", {{2}, {0}}, U, {-3, D}, false, {2, 0}, {U, U}},
      {"down stem below the chord", {{2}, {0}}, U, {4, D}, true, {4, 2, 0}, {D, U, U}},
      {"shorter note: the chord takes its length", {{0}}, Keep, {3, 0, E}, true, {3, 0}, {D, U}},
  };
  for (const TAddCase& c : cases) {
    auto chord = BuiltChord(c.Chord);
    // Set after building, so that it affects only the note under test and not the ones added
    // before it.
    if (c.ChordStem != Keep) chord->SetStemDirection(c.ChordStem);
    auto note = MakeNote(c.Added);
    // Kept because an accepted note leaves the pointer null, while a refused one must be the very
    // same object.
    const TMusicNote* added = note.get();
    const bool accepted = chord->AddNote(note);
    EXPECT_EQ(accepted, c.Accepted) << c.Name;
    // A refused note stays with the caller; an accepted one belongs to the chord.
    EXPECT_EQ(note.get(), accepted ? nullptr : added) << c.Name;
    EXPECT_EQ(Positions(*chord), c.Positions) << c.Name;
    EXPECT_EQ(Stems(*chord), c.Stems) << c.Name;
    for (int i = 0; i < chord->GetNoteCount(); ++i) {
      EXPECT_TRUE(chord->GetNote(i)->HasAttribute(A::ChordMember)) << c.Name;
    }
    // ChordMember marks the notes inside a chord. The chord itself must not pick it up, even where
    // it copies its attributes from a note.
    EXPECT_FALSE(chord->HasAttribute(A::ChordMember)) << c.Name;
    if (!accepted) {
      EXPECT_FALSE(note->HasAttribute(A::ChordMember)) << c.Name;
    }
  }
}

TEST(Chord, AddNoteToAnEmptyChordCopiesTheNote) {
  TChordData chord;
  auto note = MakeNote({-4, kStemDefault, kDurationEighth, Bit(A::Staccato) | Bit(A::SlurOut)});
  note->Visibility = kVisibilityNever;
  note->SetBeamPart(kGroupPartFirst);
  note->SlurDown = true;
  ASSERT_TRUE(chord.AddNote(note));
  EXPECT_EQ(chord.Visibility, kVisibilityNever);
  EXPECT_EQ(chord.DurationCode, kDurationEighth);
  EXPECT_EQ(chord.BeamPart, kGroupPartFirst);
  EXPECT_TRUE(chord.SlurDown);
  EXPECT_EQ(chord.Attributes, Bit(A::Staccato) | Bit(A::SlurOut));
  // The chord's own stem stays at the default, meaning not set by hand, while its member gets the
  // direction the arrangement worked out: -4 is above the centre, so down.
  EXPECT_EQ(chord.StemDirection, kStemDefault);
  EXPECT_EQ(chord.Position, -4);
  const TMusicNote& member = *chord.GetNote(0);
  EXPECT_EQ(member.StemDirection, kStemDown);
  EXPECT_EQ(member.BeamPart, kGroupPartFirst);
  EXPECT_TRUE(member.HasAttribute(A::Staccato));  // handed back by the arrangement

  // A null pointer is refused like a note that does not fit, without touching the chord.
  std::unique_ptr<TMusicNote> none;
  EXPECT_FALSE(chord.AddNote(none));
}

// The chord's own length, marks and stem go with the shorter voice. The eighth at 3 becomes the
// lower voice, so the chord turns to stem down and position 3 and drops the quarter's accent. A
// longer note added below leaves the chord's stem with the upper voice, as the removal test relies
// on.
TEST(Chord, AddNoteShorterThanTheOnlyNoteGivesTheChordItsLength) {
  auto chord = BuiltChord({{0, kStemDefault, kDurationQuarter, Bit(A::Accent)}});
  ASSERT_TRUE(chord->HasAttribute(A::Accent));
  auto note = MakeNote({3, kStemDefault, kDurationEighth, Bit(A::SlurOut)});
  ASSERT_TRUE(chord->AddNote(note));
  EXPECT_FALSE(chord->HasAttribute(A::Accent));  // the marks of the new note, not the old
  EXPECT_EQ(chord->StemDirection, kStemDown);
  EXPECT_EQ(chord->DurationCode, kDurationEighth);
  EXPECT_EQ(chord->Position, 3);
  EXPECT_TRUE(chord->HasAttribute(A::SlurOut));
  EXPECT_TRUE(chord->HasSplitStem());
  EXPECT_TRUE(chord->HasMixedDurations());
}

// The constructor takes both notes by reference and empties only the pointers it accepts. A
// refused second note therefore stays with the caller, here a half above a quarter whose stem is
// already up, and null pointers give an empty chord.
TEST(Chord, ChordOfTwoNotes) {
  std::unique_ptr<TMusicNote> first = MakeNote({2});
  std::unique_ptr<TMusicNote> second = MakeNote({0});
  TChordData chord(first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Positions(chord), Ints({2, 0}));

  std::unique_ptr<TMusicNote> up = MakeNote({0, U});
  std::unique_ptr<TMusicNote> refused = MakeNote({-3, kStemDefault, kDurationHalf});
  TChordData partial(up, refused);
  EXPECT_EQ(up, nullptr);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->Position, -3);
  EXPECT_EQ(partial.GetNoteCount(), 1);

  std::unique_ptr<TMusicNote> none;
  std::unique_ptr<TMusicNote> also;
  TChordData empty(none, also);
  EXPECT_EQ(empty.GetNoteCount(), 0);
  EXPECT_EQ(empty.Position, 0);
  EXPECT_EQ(empty.DurationCode, kDurationQuarter);
}

TEST(Chord, RemoveNoteHandsTheNoteBack) {
  auto chord = BuiltChord({{0}, {3, 0, kDurationHalf}});  // split, chord stem up
  ASSERT_TRUE(chord->HasSplitStem());
  ASSERT_EQ(chord->StemDirection, kStemUp);

  // Notes are found by identity, so a foreign note or null returns null and leaves the chord as it
  // was.
  TMusicNote stranger;
  EXPECT_EQ(chord->RemoveNote(&stranger), nullptr);
  EXPECT_EQ(chord->RemoveNote(nullptr), nullptr);
  EXPECT_EQ(chord->GetNoteCount(), 2);

  TMusicNote* upper = chord->GetNote(1);
  // Set by hand so that the check below can see RemoveNote clear it.
  upper->HeadShifted = true;
  std::unique_ptr<TMusicNote> removed = chord->RemoveNote(upper);
  ASSERT_EQ(removed.get(), upper);
  EXPECT_FALSE(removed->HasAttribute(A::ChordMember));
  EXPECT_FALSE(removed->HeadShifted);
  EXPECT_EQ(removed->StemDirection, kStemUp);  // the chord had a stem of its own
  // The split is gone: the chord's stem follows the voice that is left.
  EXPECT_EQ(chord->StemDirection, kStemDown);
  EXPECT_EQ(Positions(*chord), Ints({3}));

  auto plain = BuiltChord({{2}, {0}});
  ASSERT_EQ(plain->StemDirection, kStemDefault);
  std::unique_ptr<TMusicNote> low = plain->RemoveNote(plain->GetNote(0));
  // The arrangement had turned this note's stem up, but the chord had no stem set by hand, so the
  // note goes back with the default and not with the derived direction.
  EXPECT_EQ(low->StemDirection, kStemDefault);
  EXPECT_EQ(plain->StemDirection, kStemDefault);
}

// Records, at its destruction, which note went and whether it was still a member then.
class TLoggedNote : public TMusicNote {
 public:
  // Keeps a reference to the log, which must outlive the note because the destructor still writes
  // to it.
  TLoggedNote(int position, std::vector<std::string>& log) : TMusicNote(position), Log(log) {}
  ~TLoggedNote() override {
    Log.push_back(std::to_string(Position) + (HasAttribute(ChordMember) ? " member" : ""));
  }

 private:
  std::vector<std::string>& Log;
};

TEST(Chord, DestroysItsNotesFromTheLastToTheFirst) {
  std::vector<std::string> log;
  {
    // The inner scope ends the chord's life before the log is compared. The notes are stored as 4,
    // 0, -3 and go in reverse. No entry ends in " member", so each note has lost its ChordMember
    // mark before it is destroyed.
    TChordData chord;
    for (int p : {0, 4, -3}) chord.InsertNote(std::make_unique<TLoggedNote>(p, log));
    chord.ArrangeChord();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"-3", "0", "4"}));
}

// --- Rest-chords -----------------------------------------------------------------------

TEST(RestChord, WithoutAChordPartItIsARest) {
  TRestChord restChord;
  EXPECT_EQ(restChord.GetItemType(), kRestChordItem);
  EXPECT_EQ(restChord.AsRest(), &restChord);
  EXPECT_TRUE(restChord.HasRest());
  EXPECT_EQ(restChord.GetNoteCount(), 0);
  EXPECT_EQ(restChord.GetNote(0), nullptr);
  EXPECT_EQ(restChord.FindNoteAt(0), nullptr);
  EXPECT_FALSE(restChord.HasPitches());
  EXPECT_FALSE(restChord.HasSplitStem());
  EXPECT_FALSE(restChord.HasMixedDurations());
  EXPECT_EQ(restChord.HeadColumns(), 0);
  EXPECT_EQ(restChord.AccidentalColumns(), 0);
  EXPECT_FALSE(restChord.TakesLyricByDefault());
  // Nothing to compare here: the two calls only have to cope with a missing chord part.
  restChord.ArrangeChord();
  restChord.SettleChordPartTies();
}

TEST(RestChord, AnswersForItsChordPart) {
  TRestChord restChord(kDurationQuarter);
  auto part = std::make_unique<TChordData>();
  part->InsertNote(MakeNote({0, kStemDefault, kDurationQuarter, 0, kAccidentalSharp}));
  part->InsertNote(MakeNote({-1, kStemDefault, kDurationQuarter, 0, kAccidentalFlat}));
  // Taken before the move, to look at the part after the rest-chord has become its owner.
  TChordData* chord = part.get();
  restChord.SetChordPart(std::move(part));
  EXPECT_TRUE(chord->HasAttribute(A::RestChordMember));
  restChord.ArrangeChord();
  EXPECT_EQ(chord->AccidentalColumns(), 2);
  EXPECT_EQ(restChord.AccidentalColumns(), 2);
  EXPECT_EQ(restChord.HeadColumns(), 2);
  EXPECT_EQ(restChord.GetNoteCount(), 2);
  EXPECT_EQ(restChord.GetNote(1), chord->GetNote(1));
  EXPECT_EQ(restChord.FindNoteAt(-1), chord->GetNote(1));
  EXPECT_TRUE(restChord.HasPitches());
  // The part's two notes have no opposite stems of their own; a rest-chord with a chord part
  // counts as split.
  EXPECT_TRUE(restChord.HasSplitStem());
  EXPECT_FALSE(restChord.HasMixedDurations());
  // Changes the rest's length only. The part stays a quarter, so the two now differ.
  restChord.SetDurationCode(kDurationHalf);
  EXPECT_TRUE(restChord.HasMixedDurations());
  EXPECT_TRUE(restChord.TakesLyricByDefault());
  chord->SetLyricSyllable(kSyllableNever);
  EXPECT_FALSE(restChord.TakesLyricByDefault());
}

TEST(RestChord, SettlingTiesFollowsThePartsStem) {
  const int out = Bit(A::TieOut);
  const int through = out | Bit(A::TieIn);
  // Notes at or below the centre start with TieDown set, above it without.
  auto chord = ChordOf({{2, 0, 2, out}, {0, 0, 2, through}, {-2}, {-4, 0, 2, out}}, D);
  // Gives all notes the same start, so that a 1 below can only come from the settling.
  for (int i = 0; i < chord->GetNoteCount(); ++i) chord->GetNote(i)->TieDown = false;
  SettleTieDirections(*chord);
  // Only ties that begin here are turned to the stem's side, at 2 and -4. The note at 0 is also
  // tied into and the one at -2 has no tie, so both keep their 0.
  EXPECT_EQ(TiesDown(*chord), Ints({1, 0, 0, 1}));

  chord->SetStemDirection(kStemUp);
  SettleTieDirections(*chord);
  EXPECT_EQ(TiesDown(*chord), Ints({0, 0, 0, 0}));

  chord->SetStemDirection(kStemDown);
  chord->SetTieDirection(kCurveUp);  // set by hand: left alone
  SettleTieDirections(*chord);
  EXPECT_EQ(TiesDown(*chord), Ints({0, 0, 0, 0}));

  TRestChord restChord;
  // A note above the centre starts without TieDown, so the final check depends on the settling. It
  // also shows that a chord part can be a single note.
  auto single = MakeNote({-3, kStemDown, kDurationQuarter, out});
  restChord.SetChordPart(std::move(single));
  restChord.SettleChordPartTies();
  EXPECT_TRUE(restChord.ChordPart->TieDown);
}

}  // namespace
}  // namespace ql
