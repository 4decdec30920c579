/*
 * Checks how a percussion staff is drawn by recording the glyphs and strokes that come out and
 * comparing them with a list, a count or a search. Three tests work on a single line: the items
 * and their flags are set first, then the line is opened at a staff space of 8, and only after
 * that are items drawn one at a time and the record read. The last test lays out a whole score,
 * scrolls past the written clef and key, and looks at what the view repeats at its left edge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/note_glyphs.h"
#include "display/static_score_view.h"
#include "drawn_line.h"
#include "notation/audit.h"
#include "notation/chord.h"
#include "notation/signatures.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TGlyphMark;

constexpr int kSpace = 8;
// One bit per note letter: F and C set together make the key of two sharps.
constexpr uint16_t kTwoSharps = (1u << kLetterF) | (1u << kLetterC);

// Drops the places of the marks, so that a test can count a glyph wherever it was drawn.
std::vector<char> Chars(const std::vector<TGlyphMark>& marks) {
  std::vector<char> chars;
  for (const TGlyphMark& mark : marks) chars.push_back(mark.Char);
  return chars;
}

TEST(PercussionDrawingTest, APercussionStaffShowsTheNeutralClefAndNoKey) {
  for (const bool percussion : {false, true}) {
    SCOPED_TRACE(percussion ? "percussion" : "pitched");
    TDrawnLine line;
    test::TStaffBuilder& staff = line.AddStaff();
    // The octave shift gives the pitched clef its second mark, the 8 at x 104, which must vanish
    // on the percussion staff.
    staff.Make<TClefData>(kClefTreble, kOctaveShiftUp);
    staff.Make<TKeyData>(0, kTwoSharps);
    staff.Note(3);
    staff.Staff->Percussion = percussion;
    line.Open(kSpace);

    line.DrawItem(0, 1, 100);
    // The neutral clef stands on the middle line, without the octave mark of the clef it
    // replaces, and takes the treble clef's width like every clef.
    const std::vector<TGlyphMark> clef =
        percussion ? std::vector<TGlyphMark>{line.Glyph(kGlyphPercussionClef, 100, 0)}
                   : std::vector<TGlyphMark>{line.Glyph(kGlyphTrebleClef, 100, 4),
                                             line.Glyph(kGlyphOctave8, 104, -8)};
    EXPECT_EQ(line.Glyphs(), clef);
    EXPECT_EQ(line.MeasureOf(0, 1), line.Painter->GlyphWidth(kGlyphTrebleClef));

    line.DrawItem(0, 2);
    // Drawing an item starts the record afresh: the percussion staff counts 0 here although its
    // clef was drawn just before.
    EXPECT_EQ(line.Glyphs().size(), percussion ? 0u : 2u);
    // Two sharps take one space each, 2 * 8 = 16 pixels; a percussion staff keeps no room for the
    // key it leaves out.
    EXPECT_EQ(line.MeasureOf(0, 2), percussion ? 0 : 2 * kSpace);
  }
}

TEST(PercussionDrawingTest, CrossHeadsFollowTheLength) {
  struct Case {
    uint8_t Shape;
    int Duration;
    uint16_t Attributes;
    int Head;
  };
  const Case cases[] = {
      {kHeadCross, kDurationQuarter, 0, kGlyphCrossHead},
      {kHeadCross, kDurationSixteenth, 0, kGlyphCrossHead},
      {kHeadCross, kDurationHalf, 0, kGlyphCrossHalfHead},
      {kHeadCross, kDurationWhole, 0, kGlyphCrossWholeHead},
      {kHeadCircledCross, kDurationEighth, 0, kGlyphCircledCrossHead},
      // The circled cross has no open form: held long, it takes the open x heads.
      {kHeadCircledCross, kDurationHalf, 0, kGlyphCrossHalfHead},
      // A grace note keeps its small head: there is no small cross.
      {kHeadCross, kDurationEighth, 1u << TSongNote::Grace, kGlyphGraceHead},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    // Position 0 is the middle line and the outer lines lie at 4 and -4, so a note at -5 sits just
    // beyond the staff and needs no ledger line. The stem is then the one stroke to count.
    TMusicNote& note = line.AddStaff().Note(-5, c.Duration, c.Attributes);
    note.HeadShape = c.Shape;
    line.Open(kSpace);
    line.DrawItem(0, 1);
    const std::vector<char> chars = Chars(line.Glyphs());
    // Counting a single character leaves room for other marks beside the head, such as the flags
    // of the short notes.
    EXPECT_EQ(std::count(chars.begin(), chars.end(), kGlyphChars[c.Head]), 1) << c.Duration;
    for (int plain : {kGlyphFilledHead, kGlyphHalfHead, kGlyphWholeHead})
      EXPECT_EQ(std::count(chars.begin(), chars.end(), kGlyphChars[plain]), 0) << c.Duration;
    // Stems and ledger lines are a plain note's.
    const bool stem = c.Duration != kDurationWhole;
    EXPECT_EQ(line.Strokes().size(), stem ? 1u : 0u) << c.Duration;
  }
}

TEST(PercussionDrawingTest, AChordDrawsEachNotesOwnHead) {
  TDrawnLine line;
  auto& chord = line.AddStaff().Make<TChordData>();
  for (const auto& [position, shape] : {std::pair{3, kHeadNormal}, std::pair{-5, kHeadCross}}) {
    auto note = std::make_unique<TMusicNote>(position, kDurationQuarter);
    note->HeadShape = shape;
    ASSERT_TRUE(chord.AddNote(note));
  }
  chord.SetStemDirection(kStemUp);
  chord.ArrangeChord();
  line.Open(kSpace);
  line.DrawItem(0, 1);
  const int x = line.XOf(0, 1);
  const std::vector<TGlyphMark> marks = line.Glyphs();
  // Positions 3 and -5 are eight steps apart, so neither head has to move aside and both stand at
  // the chord's own x.
  EXPECT_NE(std::find(marks.begin(), marks.end(), line.Glyph(kGlyphFilledHead, x, 3)), marks.end());
  EXPECT_NE(std::find(marks.begin(), marks.end(), line.Glyph(kGlyphCrossHead, x, -5)), marks.end());
  EXPECT_EQ(marks.size(), 2u);
}

TEST(PercussionDrawingTest, ALineStartedLaterRepeatsTheNeutralClefAndNoKey) {
  test::TRecordingDrawDevice device;
  TStaffColorHandles colors;
  TMusicScore score;
  test::TStaffBuilder staff;
  staff.Make<TClefData>();
  staff.Make<TKeyData>(0, kTwoSharps);
  for (int bar = 0; bar < 12; ++bar) {
    for (int n = 0; n < 4; ++n) staff.Note(n % 2 ? -1 : 3);
    if (bar < 11) staff.Bar();
  }
  // Must come before the move below, after which the builder's pointer to the staff is no longer
  // to be used.
  staff.Staff->Percussion = true;
  score.AddStaff(std::move(staff.Staff));
  AuditScore(score, true);
  TStaticScoreView view(score, colors, 400, 300);
  view.Create();
  // Eight bars of four notes at 192 ticks each make 6144 ticks, the start of the ninth bar.
  view.ScrollToTicks(8 * 4 * 192);
  // The clef and key are items 1 and 2, so a first index above 2 proves that a clef found below is
  // a repeated one, not the written one.
  ASSERT_GT(view.LeftCursor.Index, 2);

  test::TRecordingDrawContext paint(device.Metrics);
  view.Paint(paint, TClip{0, view.ViewWidth});
  // Only text in the music font counts, since ordinary words may hold the same characters as the
  // glyphs.
  std::string drawn;
  for (const test::TDrawOp& op : paint.Texts())
    if (op.Font.Face == kMusicFontFace) drawn += op.Text;
  EXPECT_NE(drawn.find(kGlyphChars[kGlyphPercussionClef]), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find(kGlyphChars[kGlyphTrebleClef]), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find(kGlyphChars[kGlyphSharp]), std::string::npos) << drawn;
}

}  // namespace
}  // namespace ql
