/*
 * Runs the music painter against a recording draw device and compares the text, line, arc and
 * frame operations it records with pixel values worked out by hand. The fixture builds a painter
 * for a given staff space and, for drawing tests, begins a paint and empties the record, so that a
 * test sees just the operations of its own calls. Font data and glyph metrics are altered before
 * the painter is built, because building it scales the fonts and measures the glyphs. Expected
 * pixels derive from three numbers: the staff space, the line weight that follows from it, and the
 * y of the middle line. The later tests turn from pixels to state: who owns the measuring context,
 * which colour is selected, and what happens without the music font or without a device.
 */
#include "display/music_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/staff_colors.h"
#include "notation/bar_line.h"
#include "notation/fonts_data.h"
#include "recording_draw_context.h"

namespace ql {
namespace {

using test::TDrawOp;
using test::TRecordingDrawContext;
using test::TRecordingDrawDevice;

// The y of the staff's middle line, with y growing downward. Several expectations spell out pixels
// such as 184 or 205 that were computed from 200, so changing this value means recomputing them.
constexpr int kOrigin = 200;

// A painter measuring on the recording device: every music glyph is one space wide unless
// a test says otherwise, text advances half its em per character.
class MusicFontsTest : public ::testing::Test {
 protected:
  // Replaces the painter held in Fonts, so a reference from an earlier call dangles afterwards;
  // loops over staff spaces must take the new reference on every pass. Changes to Device.Metrics
  // or Data that should affect sizes and widths have to come before this call.
  TMusicFonts& Painter(int space) {
    Fonts = std::make_unique<TMusicFonts>(Data, space, Colors);
    Fonts->StaffOrigin = kOrigin;
    return *Fonts;
  }
  // A painter in the middle of a paint onto Draw.
  TMusicFonts& Painting(int space) {
    // The record is cleared after BeginDrawing so that whatever starting the paint leaves in it
    // cannot be counted among a test's operations.
    TMusicFonts& fonts = Painter(space);
    fonts.BeginDrawing(Draw);
    Draw.Clear();
    return fonts;
  }

  // The painter is not handed this device, yet its measurements and context counts answer to it,
  // so the fixture relies on the device being in place once constructed. It must stay declared
  // before Draw, whose initializer reads Device.Metrics.
  TRecordingDrawDevice Device;
  TMusicFontsData Data;
  TStaffColorHandles Colors;
  TRecordingDrawContext Draw{Device.Metrics};
  // Declared last so that it is destroyed first, while the data, colours and draw context it was
  // given still exist.
  std::unique_ptr<TMusicFonts> Fonts;
};

// Odd requests go up to the next even number and the result is held between 2 and 50. An even
// space keeps the half space, the unit of staff positions, a whole number of pixels.
TEST_F(MusicFontsTest, StaffSpaceIsNormalisedAndSetsLineWeight) {
  struct Case {
    int Requested, Space, LineWeight;
  };
  // The weights fit Space / 12 + 1 in whole numbers: 10 gives 1, 12 and 22 give 2, 24 gives 3, 50
  // gives 5. INT_MAX is odd, so rounding it up before limiting it would overflow; 51 likewise has
  // to end at 50 and not at 52.
  const Case cases[] = {
      {7, 8, 1},   {1, 2, 1},   {0, 2, 1},   {-9, 2, 1},  {INT_MIN, 2, 1},
      {2, 2, 1},   {10, 10, 1}, {11, 12, 2}, {22, 22, 2}, {24, 24, 3},
      {48, 48, 5}, {50, 50, 5}, {49, 50, 5}, {51, 50, 5}, {INT_MAX, 50, 5},
  };
  for (const Case& c : cases) {
    TMusicFonts& fonts = Painter(c.Requested);
    EXPECT_EQ(fonts.Space, c.Space) << c.Requested;
    EXPECT_EQ(fonts.LineWeight, c.LineWeight) << c.Requested;
    // The em of the music font is five spaces, written as a negative height.
    EXPECT_EQ(fonts.MusicFont.Height, -5 * c.Space) << c.Requested;
  }
}

TEST_F(MusicFontsTest, FontsAndMeasuresFollowTheSpace) {
  // Makes a glyph two spaces wide, so the widths below are 16 at space 8 and 32 at space 16. Set
  // before the painter is built, since that is when the widths are taken.
  Device.Metrics.GlyphSpaces = 2;
  TMusicFonts& fonts = Painter(8);
  EXPECT_EQ(fonts.MusicFont.Face, "QLCV15");
  EXPECT_TRUE(fonts.MusicFont.OutlineOnly);
  // Heights scale with the staff: 4 spaces are the staff size's points.
  EXPECT_EQ(fonts.TextFonts[kFontStaffItalic].Height, -20);
  EXPECT_EQ(fonts.TextFonts[kFontStaffItalic].Weight, 700);
  EXPECT_TRUE(fonts.TextFonts[kFontStaffItalic].Italic);
  EXPECT_EQ(fonts.TextFonts[kFontStaffBold].Height, -16);
  EXPECT_FALSE(fonts.TextFonts[kFontStaffBold].Italic);
  EXPECT_EQ(fonts.TextFonts[kFontStaffLyric].Height, -14);
  EXPECT_EQ(fonts.TextFonts[kFontStaffLyric].Weight, 400);
  EXPECT_EQ(fonts.TextFonts[kFontPageTitle].Height, -48);
  EXPECT_EQ(fonts.TextFonts[kFontUser1].Face, "Times New Roman");
  EXPECT_EQ(fonts.LyricLineHeight, 4);
  // Black-box widths of every glyph character at this size; index 0 measures code 0.
  EXPECT_EQ(fonts.GlyphWidths[0], 0);
  EXPECT_EQ(fonts.GlyphWidth(kGlyphDoubleSharp), 16);
  // kGlyphCount is one past the last glyph; asking for its width has to give 0 and not read beyond
  // the table.
  EXPECT_EQ(fonts.GlyphWidth(kGlyphCount), 0);
  EXPECT_EQ(fonts.AccidentalColumn, 20);  // 16 × 5 / 4

  // Changing the space of a living painter must redo the fonts, the measured widths and the values
  // derived from them together. If one were left behind, glyphs would be drawn at the new size but
  // spaced at the old one.
  fonts.SetStaffSpace(16);
  EXPECT_EQ(fonts.GlyphWidth(kGlyphDoubleSharp), 32);
  EXPECT_EQ(fonts.AccidentalColumn, 40);
  EXPECT_EQ(fonts.TextFonts[kFontStaffBold].Height, -32);
}

// Three kinds of bad font data at once: a zero that would be a divisor, a face name without an
// end, and a negative point size.
TEST_F(MusicFontsTest, DamagedFontTableStillGivesFonts) {
  Data.StaffSize = 0;  // a size nothing can be scaled by
  // Copies 32 characters and no terminating null, so the conversion to a string has to stop by
  // length. The size of 32 checked below shows that it neither runs on nor drops the last
  // character.
  std::memcpy(Data.Fonts[kFontUser1].FaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
  Data.Fonts[kFontUser1].PointSize = -12;
  TMusicFonts& fonts = Painter(8);
  EXPECT_EQ(fonts.TextFonts[kFontStaffBold].Height, -16);  // as if the size were 16
  // The sign of the point size is ignored: 4 spaces are 32 pixels for a size of 16, so 12 points
  // become 32 × 12 / 16 = 24 pixels.
  EXPECT_EQ(fonts.TextFonts[kFontUser1].Height, -24);
  EXPECT_EQ(fonts.TextFonts[kFontUser1].Face.size(), 32u);
  EXPECT_EQ(fonts.LyricLineHeight, 4);
}

// A position counts half spaces from the middle line, negative upward. At space 8, position -3 is
// 3 × 4 = 12 pixels above the origin. Odd positions fall between lines, even ones from -4 to 4 on
// them.
TEST_F(MusicFontsTest, PositionsTurnIntoPixels) {
  TMusicFonts& fonts = Painter(8);
  EXPECT_EQ(fonts.PositionY(-3), kOrigin - 12);
  EXPECT_EQ(fonts.PositionY(3), kOrigin + 12);
  EXPECT_EQ(fonts.PositionY(-4), kOrigin - 2 * 8);
  EXPECT_EQ(fonts.PositionY(0), kOrigin);
}

// Position -3 at space 12 is 18 pixels above the origin; Adjustment is what a glyph adds to that,
// positive downward. The 24 of the upward flag is two spaces and the 12 of the grace flag one, the
// same offsets that StemsAndFlags meets as 16 and 8 at space 8.
TEST_F(MusicFontsTest, GlyphsStandOnTheirPositionWithTheirAdjustment) {
  TMusicFonts& fonts = Painting(12);  // LineWeight 2
  struct Case {
    int Glyph;
    char Char;
    int Adjustment;
  };
  const Case cases[] = {
      {kGlyphTrebleClef, 'a', 0}, {kGlyphFilledHead, 'k', 0},   {kGlyphFlagUp, 's', 24},
      {kGlyphDot, 'z', -3},       {kGlyphWholeRest, 'l', 1},    {kGlyphSmallEighth, 'H', 8},
      {kGlyphSmallHalf, 'F', 8},  {kGlyphSegno, 'x', 12},       {kGlyphAccent, 'A', -3},
      {kGlyphTenuto, 'C', -3},    {kGlyphGraceFlagUp, 'P', 12}, {kGlyphGraceFlagDown, 'O', 0},
      {kGlyphCommonTime, 'D', 0}, {kGlyphOctave8, 'M', 0},
  };
  for (const Case& c : cases) {
    Draw.Clear();
    // DrawGlyph returns the glyph's width, which lets a caller advance x without measuring again.
    EXPECT_EQ(fonts.DrawGlyph(c.Glyph, 30, -3), fonts.GlyphWidth(c.Glyph));
    ASSERT_EQ(Draw.Ops.size(), 1u) << c.Glyph;
    const TDrawOp& op = Draw.Ops[0];
    EXPECT_EQ(op.Text, std::string(1, c.Char)) << c.Glyph;
    EXPECT_EQ(op.X1, 30);
    EXPECT_EQ(op.Y1, kOrigin - 18 + c.Adjustment) << c.Glyph;
    EXPECT_EQ(op.Align, TTextAlign::LeftBaseline);
    EXPECT_EQ(op.Font, fonts.MusicFont);
  }
  Draw.Clear();
  // No glyph, one past the last and a negative index all return 0 and leave no operation behind,
  // so callers may pass them without a check of their own.
  EXPECT_EQ(fonts.DrawGlyph(kGlyphNone, 0, 0), 0);
  EXPECT_EQ(fonts.DrawGlyph(kGlyphCount, 0, 0), 0);
  EXPECT_EQ(fonts.DrawGlyph(-1, 0, 0), 0);
  EXPECT_TRUE(Draw.Ops.empty());
}

// Shift 1 puts the octave mark above the staff (negative positions) and shift 2 below it, at a
// distance that depends on the clef. Another shift, such as 3, draws the bare clef.
TEST_F(MusicFontsTest, ClefsAndTheirOctaveMarks) {
  TMusicFonts& fonts = Painting(8);
  struct Case {
    int Kind, Shift;
    char Char;
    int Pos;
    int OctavePos;  // 0: no mark
  };
  // Kinds 2 and 3 share one character and differ in height: position 2 stands one space above
  // position 4. The 0 for "no mark" is free to use because none of the expected marks sits on the
  // middle line.
  const Case cases[] = {
      {0, 0, 'a', 4, 0},  {0, 1, 'a', 4, -8}, {0, 2, 'a', 4, 9},
      {1, 1, 'b', 4, -6}, {1, 2, 'b', 4, 4},  {2, 1, 'c', 4, -6},
      {2, 2, 'c', 4, 6},  {3, 0, 'c', 2, 0},  {3, 1, 'c', 2, -8},
      {3, 2, 'c', 2, 4},  {0, 3, 'a', 4, 0},  {kClefKindPercussion, 0, 'Q', 0, 0},
  };
  for (const Case& c : cases) {
    Draw.Clear();
    // The returned width is the clef's alone; an octave mark does not widen it.
    EXPECT_EQ(fonts.DrawClef(40, c.Kind, c.Shift), 8);
    const std::vector<TDrawOp> texts = Draw.Texts();
    ASSERT_EQ(texts.size(), c.OctavePos ? 2u : 1u) << c.Kind << "/" << c.Shift;
    EXPECT_EQ(texts[0].Text, std::string(1, c.Char));
    EXPECT_EQ(texts[0].Y1, fonts.PositionY(c.Pos));
    if (c.OctavePos) {
      EXPECT_EQ(texts[1].Text, "M");
      EXPECT_EQ(texts[1].X1, 44);  // the middle of the clef
      EXPECT_EQ(texts[1].Y1, fonts.PositionY(c.OctavePos));
    }
  }
  Draw.Clear();
  // A kind beyond the percussion clef takes no room and draws nothing.
  EXPECT_EQ(fonts.DrawClef(40, kClefKindPercussion + 1, 0), 0);
  EXPECT_TRUE(Draw.Ops.empty());
}

// The signature is as wide as its wider number, and the other is moved in by half the difference.
// For 12/8 the widths are 40 and 20, so the 8 starts at 100 + (40 - 20) / 2 = 110.
TEST_F(MusicFontsTest, TimeSignatureCentresTheNarrowerNumber) {
  TMusicFonts& fonts = Painting(8);  // music em 40: a digit advances 20
  struct Case {
    int Beats, Value;
    int TopX, BottomX;
  };
  const Case cases[] = {{12, 8, 100, 110}, {3, 16, 110, 100}, {4, 4, 100, 100}};
  for (const Case& c : cases) {
    Draw.Clear();
    // Of the three cases only 4/4 has one digit in both rows, hence 20 instead of 40.
    EXPECT_EQ(fonts.TimeSigWidth(0, c.Beats, c.Value), 40 - (c.Beats == 4 ? 20 : 0));
    fonts.DrawTimeSig(0, c.Beats, c.Value, 100);
    const std::vector<TDrawOp> texts = Draw.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, std::to_string(c.Beats));
    EXPECT_EQ(texts[0].X1, c.TopX);
    EXPECT_EQ(texts[0].Y1, kOrigin);  // on the middle line
    EXPECT_EQ(texts[1].Text, std::to_string(c.Value));
    EXPECT_EQ(texts[1].X1, c.BottomX);
    EXPECT_EQ(texts[1].Y1, kOrigin + 16);  // on the bottom line
    EXPECT_EQ(texts[1].Font, fonts.MusicFont);
  }
  // Common and cut time are glyphs a space below the middle line, both as wide as C.
  for (int style : {1, 2}) {
    Draw.Clear();
    // Both styles are measured by the common-time glyph, so the cut-time sign takes the same room
    // whatever its own width.
    EXPECT_EQ(fonts.TimeSigWidth(style, 4, 4), fonts.GlyphWidth(kGlyphCommonTime));
    fonts.DrawTimeSig(style, 4, 4, 100);
    ASSERT_EQ(Draw.Texts().size(), 1u);
    EXPECT_EQ(Draw.Texts()[0].Text, style == 1 ? "D" : "E");
    EXPECT_EQ(Draw.Texts()[0].Y1, kOrigin + 8);
  }
}

// The outer staff lines are at positions -4 and 4, and a note at 5 still hangs directly below the
// staff without a ledger line. From 6 on there is a line at each even position up to the note:
// position -9 gets -6 and -8, while the note itself sits in the space beyond.
TEST_F(MusicFontsTest, LedgerLinesOnlyOutsideTheStaff) {
  TMusicFonts& fonts = Painting(8);
  struct Case {
    int Pos;
    std::vector<int> Ys;
  };
  const std::vector<Case> cases = {
      {5, {}},
      {-5, {}},
      {6, {kOrigin + 24}},
      {7, {kOrigin + 24}},
      {8, {kOrigin + 24, kOrigin + 32}},
      {-9, {kOrigin - 24, kOrigin - 32}},
  };
  for (const Case& c : cases) {
    Draw.Clear();
    fonts.DrawLedgerLines(50, c.Pos, 12);
    std::vector<int> ys;
    for (const TDrawOp& line : Draw.Lines()) {
      EXPECT_EQ(line.X1, 50);
      EXPECT_EQ(line.X2, 62);
      ys.push_back(line.Y1);
    }
    // Compared without sorting, so the order from the staff outward is checked as well.
    EXPECT_EQ(ys, c.Ys) << c.Pos;
  }
}

// The stem drawn (one line at space 8) and the flags' positions.
struct TStem {
  int X, FromY, ToY;
  std::vector<int> FlagYs;
  std::string FlagChars;
};

// Works where LineWeight is 1, since it expects a stem to be a single recorded line, and takes all
// recorded text to be flags. It uses EXPECT because ASSERT macros cannot return from a function
// that yields a value; the emptiness check keeps lines[0] valid when that expectation fails.
TStem RecordedStem(const TRecordingDrawContext& draw) {
  TStem stem{};
  const std::vector<TDrawOp> lines = draw.Lines();
  EXPECT_EQ(lines.size(), 1u);
  if (!lines.empty()) stem = {lines[0].X1, lines[0].Y1, lines[0].Y2, {}, {}};
  for (const TDrawOp& text : draw.Texts()) {
    stem.FlagYs.push_back(text.Y1);
    stem.FlagChars += text.Text;
  }
  return stem;
}

// The filled head is made wider than the flags so that a mix-up of the two widths shows in the
// stem's x or in the returned width.
TEST_F(MusicFontsTest, StemsAndFlags) {
  Device.Metrics.Glyph6Spaces = 2;  // a head 16 wide, other glyphs 8
  TMusicFonts& fonts = Painting(8);
  auto y = [&](int pos) { return fonts.PositionY(pos); };
  struct Case {
    const char* What;
    bool Up, Grace;
    int Pos, Flags, Given;  // Given: a fixed stem end, or INT_MIN for none
    int End;
    std::vector<int> FlagPositions;
  };
  // A normal stem is 7 positions long and grows by 2 for each flag after the first: from 3 upward
  // it ends at -4, and with three flags at -8. A grace stem is 4 long and grows by 1: from 2 with
  // two flags it ends at -3. A normal stem that would stop short of the middle line is drawn on to
  // 0, as from position 10, where 7 up would reach just 3.
  const std::vector<Case> cases = {
      {"plain up", true, false, 3, 0, INT_MIN, -4, {}},
      {"one flag up", true, false, 3, 1, INT_MIN, -4, {-4}},
      {"three flags up", true, false, 3, 3, INT_MIN, -8, {-4, -6, -8}},
      {"low note reaches the middle line", true, false, 10, 1, INT_MIN, 0, {0}},
      {"given end", true, false, 2, 0, -6, -6, {}},
      {"given end too short for a flag", true, false, 2, 1, -2, -5, {-5}},
      {"given end equal to pos is no end", true, false, 2, 0, 2, -5, {}},
      {"grace up", true, true, 2, 2, INT_MIN, -3, {-2, -3}},
      {"plain down", false, false, -3, 0, INT_MIN, 4, {}},
      {"two flags down", false, false, -3, 2, INT_MIN, 6, {4, 6}},
      {"high note reaches the middle line", false, false, -10, 1, INT_MIN, 0, {0}},
      {"given end down", false, false, -2, 0, 6, 6, {}},
      {"given end down too short for a flag", false, false, -2, 1, 1, 5, {5}},
      {"grace down", false, true, -2, 1, INT_MIN, 2, {2}},
  };
  for (const Case& c : cases) {
    Draw.Clear();
    // The end is passed by address and comes back as the end actually used, so the test hands over
    // a copy. A given end of -2 for a flagged note at 2 leaves too little room and returns as -5.
    int given = c.Given;
    int* end = c.Given == INT_MIN ? nullptr : &given;
    const int width = c.Up ? fonts.DrawStemUp(100, c.Pos, c.Grace, c.Flags, end)
                           : fonts.DrawStemDown(100, c.Pos, c.Grace, c.Flags, end);
    const TStem stem = RecordedStem(Draw);
    const int head = fonts.GlyphWidth(c.Grace ? kGlyphGraceHead : kGlyphFilledHead);
    const int flag = fonts.GlyphWidth(c.Up ? (c.Grace ? kGlyphGraceFlagUp : kGlyphFlagUp)
                                           : (c.Grace ? kGlyphGraceFlagDown : kGlyphFlagDown));
    // An upward stem covers the last pixel column of the head, 100 + 16 - 1 = 115 for a normal
    // one; a downward stem stands on the first column.
    EXPECT_EQ(stem.X, c.Up ? 100 + head - 1 : 100) << c.What;
    EXPECT_EQ(stem.FromY, y(c.Pos)) << c.What;
    EXPECT_EQ(stem.ToY, y(c.End)) << c.What;
    if (end) {
      EXPECT_EQ(given, c.End) << c.What;
    }
    std::vector<int> flagYs;
    // Adds DrawGlyph's vertical adjustment for upward flags, two spaces or one for grace notes;
    // downward flags have none.
    for (int pos : c.FlagPositions) flagYs.push_back(y(pos) + (c.Up ? (c.Grace ? 8 : 16) : 0));
    std::vector<int> drawn = stem.FlagYs;
    // Both lists are sorted because the order in which flags are drawn is not part of what is
    // checked.
    std::sort(drawn.begin(), drawn.end());
    std::sort(flagYs.begin(), flagYs.end());
    EXPECT_EQ(drawn, flagYs) << c.What;
    const char flagChar = c.Up ? (c.Grace ? 'P' : 's') : (c.Grace ? 'O' : 't');
    EXPECT_EQ(stem.FlagChars, std::string(c.FlagPositions.size(), flagChar)) << c.What;
    // An upward flag starts on the stem's own column, so head and flag share a pixel: 16 + 8 - 1 =
    // 23. A downward flag starts at the head's left edge and lies within its width, so the larger
    // of the two counts.
    const int expected = c.Flags == 0 ? head : c.Up ? head + flag - 1 : std::max(head, flag);
    EXPECT_EQ(width, expected) << c.What;
  }
}

// A stroke 4 wide reaches 2 left and 1 right of its centre. Centred on the head's last column,
// 135, it would stick out to 136, so the centre moves one pixel inward to 134. The downward stem
// likewise moves from 100 to 101 and covers 99 to 102.
TEST_F(MusicFontsTest, WideStemsMoveTowardTheHead) {
  TMusicFonts& fonts = Painting(36);  // LineWeight 4
  fonts.DrawStemUp(100, 3, false, 0);
  std::set<int> xs;
  for (const TDrawOp& line : Draw.Lines()) xs.insert(line.X1);
  // Stem at 100 + 36 - 1 - 1, drawn 4 wide from 2 left of it.
  EXPECT_EQ(xs, (std::set<int>{132, 133, 134, 135}));
  Draw.Clear();
  fonts.DrawStemDown(100, -3, false, 0);
  xs.clear();
  for (const TDrawOp& line : Draw.Lines()) xs.insert(line.X1);
  EXPECT_EQ(xs, (std::set<int>{99, 100, 101, 102}));
}

// The lines are compared in drawing order. A slanted line is thickened by shifting it vertically,
// not at right angles to its slope. DrawBar differs from the others in that its x is the left edge
// and not the centre: width 4 at 60 covers 60 to 63.
TEST_F(MusicFontsTest, ThickLinesAreRepeatedOnePixelLines) {
  TMusicFonts& fonts = Painting(24);  // LineWeight 3
  fonts.DrawVLine(10, 0, 50);
  fonts.DrawLine(0, 40, 90, 40);
  fonts.DrawLine(0, 40, 90, 10);
  fonts.DrawThinLine(1, 2, 3, 4);
  fonts.DrawBar(4, 60, 5, 25);
  std::vector<std::vector<int>> lines;
  for (const TDrawOp& l : Draw.Lines()) lines.push_back({l.X1, l.Y1, l.X2, l.Y2});
  const std::vector<std::vector<int>> expected = {
      {9, 0, 9, 50},   {10, 0, 10, 50}, {11, 0, 11, 50},                   // upright: left to right
      {0, 39, 90, 39}, {0, 40, 90, 40}, {0, 41, 90, 41},                   // level: top to bottom
      {0, 39, 90, 9},  {0, 40, 90, 10}, {0, 41, 90, 11},                   // slanted: like level
      {1, 2, 3, 4},                                                        // thin
      {60, 5, 60, 25}, {61, 5, 61, 25}, {62, 5, 62, 25}, {63, 5, 63, 25},  // a bar
  };
  EXPECT_EQ(lines, expected);
}

// A beam is half a space thick and the next one starts a space further on; for grace notes both
// measures are halved. At space 8 that gives rows 1 to 4 and 9 to 12, or 1 to 2 and 5 to 6.
// Direction 1 stacks them downward from the tips, -1 upward, and within a beam the farthest row is
// drawn first.
TEST_F(MusicFontsTest, BeamsHangFromTheStemTips) {
  struct Case {
    int Space;
    int Direction;
    bool Grace;
    int Count;
    std::vector<int> Offsets;  // of each one-pixel line from the tips, in drawing order
  };
  const std::vector<Case> cases = {
      {8, 1, false, 2, {4, 3, 2, 1, 12, 11, 10, 9}},
      {8, -1, false, 1, {-4, -3, -2, -1}},
      {8, 1, true, 2, {2, 1, 6, 5}},
      {2, 1, true, 2, {1, 2}},  // too small for a quarter-space beam: one pixel
      {8, 1, false, 0, {}},
  };
  for (const Case& c : cases) {
    TMusicFonts& fonts = Painting(c.Space);
    fonts.DrawBeams(10, 100, 50, 90, c.Direction, c.Grace, c.Count);
    std::vector<int> offsets;
    for (const TDrawOp& l : Draw.Lines()) {
      // The beam keeps the slope of the tips, 100 to 90, in every one of its rows.
      EXPECT_EQ(l.Y2 - l.Y1, -10);
      offsets.push_back(l.Y1 - 100);
    }
    EXPECT_EQ(offsets, c.Offsets) << c.Space << " " << c.Direction << " " << c.Grace;
  }
}

// The digit is centred on the middle of the bracket, (150, 50), so its box starts at 145, 40. The
// gap leaves half a space on both sides of it: 145 - 4 = 141 and 155 + 4 = 159.
TEST_F(MusicFontsTest, TupletMarkWithBracketLeavesAGapForTheThree) {
  TMusicFonts& fonts = Painting(8);  // italic em 20: "3" is 10 wide, 20 high
  fonts.DrawTupletMark(1, 100, 60, 200, 40, true);
  const std::vector<TDrawOp> texts = Draw.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "3");
  EXPECT_EQ(texts[0].X1, 145);
  EXPECT_EQ(texts[0].Y1, 40);
  EXPECT_EQ(texts[0].Align, TTextAlign::LeftTop);
  EXPECT_EQ(texts[0].Font, fonts.TextFonts[kFontStaffItalic]);
  std::vector<std::vector<int>> lines;
  for (const TDrawOp& l : Draw.Lines()) lines.push_back({l.X1, l.Y1, l.X2, l.Y2});
  const std::vector<std::vector<int>> expected = {
      {100, 60, 141, 52},  // up to the gap: slope -0.2, -8.2 truncated
      {159, 49, 200, 40},  // from the gap on: -11.8 truncated
      {100, 60, 100, 64},  // hooks toward the notes
      {200, 40, 200, 44},
  };
  EXPECT_EQ(lines, expected);

  // An upright bracket has no slope to follow; it is drawn level without failing.
  Draw.Clear();
  // Equal x values would make the slope a division by zero. With direction -1 the hooks point
  // upward, so the first one runs from 60 to 56.
  fonts.DrawTupletMark(-1, 100, 60, 100, 40, true);
  EXPECT_EQ(Draw.Lines().size(), 4u);
  EXPECT_EQ(Draw.Lines()[2].Y2, 56);
}

// The height goes in steps by the span counted in head widths: up to 4 heads 12 pixels, from 5 on
// 16, from 10 on 18, from 15 on 22. The cases sit on both sides of these limits, and the height
// stays at 22 for 40 heads.
TEST_F(MusicFontsTest, SlurHeightGrowsWithItsSpan) {
  TMusicFonts& fonts = Painting(12);  // LineWeight 2, head 12 wide
  struct Case {
    int Heads;
    int Height;
  };
  const Case cases[] = {{0, 12},  {4, 12},  {5, 16},  {9, 16}, {10, 18},
                        {12, 18}, {14, 18}, {15, 22}, {40, 22}};
  for (const Case& c : cases) {
    for (int direction : {1, -1}) {
      Draw.Clear();
      const int x2 = 100 + c.Heads * 12;
      fonts.DrawSlurArc(direction, 100, 80, x2, 70);
      const std::vector<TDrawOp> arcs = Draw.Arcs();
      ASSERT_EQ(arcs.size(), 4u);              // 2 × LineWeight rings
      // The two ends differ in height but the arc is level, so one y has to serve for both: the
      // smaller for a slur above, the larger for one below.
      const int yc = direction > 0 ? 70 : 80;  // the higher point above, the lower below
      for (int i = 0; i < 4; ++i) {
        // Successive rings grow by a pixel at top and bottom but keep their left and right edges,
        // so the curve is thick in the middle and runs to points at its ends.
        EXPECT_EQ(arcs[i].Box, (TRect{100, yc - c.Height - i, x2, yc + c.Height + i}))
            << c.Heads << " " << direction;
        // Counter-clockwise: from the right end for the upper half, the left for the lower.
        EXPECT_EQ(arcs[i].Start, (TPoint{direction > 0 ? x2 : 100, yc}));
        EXPECT_EQ(arcs[i].End, (TPoint{direction > 0 ? 100 : x2, yc}));
      }
    }
  }
}

// The arc's centre line is a quarter space from the note's position, 3 pixels at space 12. The
// height is the stepped one of slurs, limited to a third of the length and at least a third of a
// space: 24 long gives 8, while 8 long would give 2 and is raised to 4.
TEST_F(MusicFontsTest, TiesBendAwayFromTheHeads) {
  TMusicFonts& fonts = Painting(12);  // head 12 wide
  struct Case {
    bool Below, Flatter;
    int X1, X2;
    int Yc, Height;
  };
  const Case cases[] = {
      {false, false, 100, 148, kOrigin - 3, 12},  // 4 heads: a space high
      {false, false, 160, 100, kOrigin - 3, 16},  // 5 heads, drawn from either end
      {true, false, 100, 148, kOrigin + 3, 12},
      {true, true, 100, 148, kOrigin + 3, 11},   // a tie into the line is a pixel flatter
      {false, false, 100, 124, kOrigin - 3, 8},  // 2 heads: a third of its length high
      {false, false, 100, 108, kOrigin - 3, 4},  // closer still: a third of a space
  };
  for (const Case& c : cases) {
    Draw.Clear();
    fonts.DrawTieArc(0, c.Below, c.X1, c.X2, c.Flatter);
    const std::vector<TDrawOp> arcs = Draw.Arcs();
    ASSERT_EQ(arcs.size(), 4u);
    // One case passes its ends in reverse, so the expected box is built from the ordered pair.
    const int xa = std::min(c.X1, c.X2);
    const int xb = std::max(c.X1, c.X2);
    EXPECT_EQ(arcs[0].Box, (TRect{xa, c.Yc - c.Height, xb, c.Yc + c.Height}));
    EXPECT_EQ(arcs[3].Box, (TRect{xa, c.Yc - c.Height - 3, xb, c.Yc + c.Height + 3}));
    EXPECT_EQ(arcs[0].Start, (TPoint{c.Below ? xa : xb, c.Yc}));
    EXPECT_EQ(arcs[0].End, (TPoint{c.Below ? xb : xa, c.Yc}));
  }
}

// Slurs and ties count their span in head widths, and here that width is 0. Both are then expected
// at the lowest step, one space or 8 pixels, although they are 400 long. At LineWeight 1 a call
// draws two rings, so arcs[2] is the first ring of the tie.
TEST_F(MusicFontsTest, ArcsWithoutAMeasuredHeadDoNotDivideByZero) {
  Device.Metrics.Glyph6Spaces = 0;  // as when the device has no music font at all
  TMusicFonts& fonts = Painting(8);
  fonts.DrawSlurArc(1, 0, 50, 400, 50);
  fonts.DrawTieArc(0, false, 0, 400, false);
  const std::vector<TDrawOp> arcs = Draw.Arcs();
  ASSERT_EQ(arcs.size(), 4u);
  EXPECT_EQ(arcs[0].Box.Top, 50 - 8);
  EXPECT_EQ(arcs[2].Box.Top, kOrigin - 2 - 8);
}

// Five lines a space apart, from two spaces above the middle line to two below (184 to 216),
// followed by the upright strokes that close both ends.
TEST_F(MusicFontsTest, StaffLines) {
  TMusicFonts& fonts = Painting(8);
  fonts.DrawStaffLines(10, 300, true);
  std::vector<std::vector<int>> lines;
  for (const TDrawOp& l : Draw.Lines()) lines.push_back({l.X1, l.Y1, l.X2, l.Y2});
  const std::vector<std::vector<int>> expected = {
      {10, 184, 300, 184}, {10, 192, 300, 192}, {10, 200, 300, 200},  {10, 208, 300, 208},
      {10, 216, 300, 216}, {10, 184, 10, 216},  {300, 184, 300, 216},
  };
  EXPECT_EQ(lines, expected);
}

// Neighbouring parts are 4 pixels apart, so a section opening is 8 + 4 + 2 = 14 wide and a master
// repeat opening adds 4 + 12 for the dots, making 30. The closing kinds mirror the opening ones.
// Width and drawing have to agree, as the space set aside for a bar line is the space its strokes
// fill.
TEST_F(MusicFontsTest, BarLinesFillExactlyTheirWidth) {
  TMusicFonts& fonts = Painting(12);  // w 2, thick 8, dots 12
  struct Case {
    int Kind, Width;
    std::vector<int> StrokeXs;  // the x of every one-pixel stroke
    std::vector<int> DotXs;
  };
  const std::vector<Case> cases = {
      {kBarSingle, 2, {100, 101}, {}},
      {kBarDouble, 8, {100, 101, 106, 107}, {}},
      {kBarSectionOpen, 14, {100, 101, 102, 103, 104, 105, 106, 107, 112, 113}, {}},
      {kBarSectionClose, 14, {100, 101, 106, 107, 108, 109, 110, 111, 112, 113}, {}},
      {kBarLocalRepeatOpen, 24, {100, 101, 106, 107}, {112}},
      {kBarLocalRepeatClose, 24, {116, 117, 122, 123}, {100}},
      {kBarMasterRepeatOpen, 30, {100, 101, 102, 103, 104, 105, 106, 107, 112, 113}, {118}},
      {kBarMasterRepeatClose, 30, {116, 117, 122, 123, 124, 125, 126, 127, 128, 129}, {100}},
      {kBarKindRepeatDots, 16, {}, {104}},
      {8, 2, {}, {}},  // not a bar kind: as wide as a thin stroke, and nothing drawn
      {-1, 2, {}, {}},
  };
  for (const Case& c : cases) {
    Draw.Clear();
    EXPECT_EQ(fonts.BarLineWidth(c.Kind), c.Width) << c.Kind;
    fonts.DrawBarLine(100, c.Kind, -4, 4);
    std::vector<int> strokes;
    // Positions -4 to 4 span 24 pixels either way, so the strokes run from the top staff line to
    // the bottom one.
    for (const TDrawOp& l : Draw.Lines()) {
      EXPECT_EQ(l.X1, l.X2);
      EXPECT_EQ(l.Y1, kOrigin - 24);
      EXPECT_EQ(l.Y2, kOrigin + 24);
      strokes.push_back(l.X1);
    }
    std::sort(strokes.begin(), strokes.end());
    EXPECT_EQ(strokes, c.StrokeXs) << c.Kind;
    std::vector<int> dots;
    // The repeat dots are one glyph standing on the middle line, so a bar with dots records a
    // single text.
    for (const TDrawOp& t : Draw.Texts()) {
      EXPECT_EQ(t.Text, "J");
      EXPECT_EQ(t.Y1, kOrigin);
      dots.push_back(t.X1);
    }
    EXPECT_EQ(dots, c.DotXs) << c.Kind;
  }
}

// The two slashes rise 18 pixels over the full width of 24 and are 6 apart. The lower rows, 206 to
// 188 and 212 to 194, have their midpoints at 197 and 203, evenly placed about the middle line.
TEST_F(MusicFontsTest, DoubleSlashBarLine) {
  TMusicFonts& fonts = Painting(12);  // w 2
  EXPECT_EQ(fonts.BarLineWidth(kBarKindDoubleSlash), 24);
  fonts.DrawBarLine(100, kBarKindDoubleSlash, -4, 4);
  std::vector<std::vector<int>> lines;
  for (const TDrawOp& l : Draw.Lines()) lines.push_back({l.X1, l.Y1, l.X2, l.Y2});
  const std::vector<std::vector<int>> expected = {
      {100, 205, 124, 187}, {100, 206, 124, 188},  // the slashes, each LineWeight thick
      {100, 211, 124, 193}, {100, 212, 124, 194},
      {112, 176, 112, 224}, {113, 176, 113, 224},  // the thin stroke a space in
  };
  EXPECT_EQ(lines, expected);
}

// Framed numbers are padded with a blank on both sides, and the blanks count in the width: " 10 "
// is 4 × 12 = 48 wide. The circle takes half of that, 24, as its radius both ways, while the box
// is as wide but reaches a fixed 16 pixels up and down.
TEST_F(MusicFontsTest, BarNumberFramesAreOutlinesInTheCurrentColour) {
  TMusicFonts& fonts = Painting(12);  // bold em 24: a character is 12 wide, 24 high
  fonts.SelectColor(kColorPlayHighlight);
  struct Case {
    int Style;
    std::string Text;
  };
  const Case cases[] = {
      {kBarNumberPlain, "5"}, {kBarNumberCircled, " 10 "}, {kBarNumberBoxed, " 15 "}};
  for (const Case& c : cases) {
    Draw.Clear();
    // stoi skips the leading blank and stops at the trailing one, so the padded text also supplies
    // the number.
    const int number = std::stoi(c.Text);
    const int tw = static_cast<int>(c.Text.size()) * 12;
    EXPECT_EQ(fonts.BarNumberWidth(c.Style, number), tw);
    fonts.DrawBarNumber(300, -9, c.Style, number);
    const int y = kOrigin - 54;
    const std::vector<TDrawOp> texts = Draw.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, c.Text);
    EXPECT_EQ(texts[0].X1, 300 - tw / 2);
    EXPECT_EQ(texts[0].Y1, y - 12);
    EXPECT_EQ(texts[0].Align, TTextAlign::LeftTop);
    EXPECT_EQ(texts[0].TextColor, Rgb(255, 0, 0));
    const std::vector<TDrawOp> ellipses = Draw.OfKind(TDrawOp::Ellipse);
    const std::vector<TDrawOp> boxes = Draw.OfKind(TDrawOp::Rectangle);
    if (c.Style == kBarNumberCircled) {
      ASSERT_EQ(ellipses.size(), 1u);
      EXPECT_EQ(ellipses[0].Box, (TRect{300 - tw / 2, y - tw / 2, 300 + tw / 2, y + tw / 2}));
      EXPECT_EQ(ellipses[0].Pen, (TPenDesc{Rgb(255, 0, 0), 2, false}));
    } else if (c.Style == kBarNumberBoxed) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Box, (TRect{300 - tw / 2, y - 16, 300 + tw / 2, y + 16}));
      EXPECT_EQ(boxes[0].Pen, (TPenDesc{Rgb(255, 0, 0), 2, false}));
    } else {
      EXPECT_TRUE(ellipses.empty() && boxes.empty());
    }
    // The frame's pen is given back for the colour's own.
    EXPECT_EQ(Draw.Pen, Colors.Pens[kColorPlayHighlight]);
  }
}

// An even base gives a plain note and " =", an odd one a dotted note and ".=", so the number
// starts at the third character either way. With text, the mark is put in parentheses after it.
TEST_F(MusicFontsTest, TempoMarkReadsTextNoteAndEquation) {
  TMusicFonts& fonts = Painting(8);  // bold em 16: a character is 8 wide
  struct Case {
    std::string Text;
    int Base;
    std::vector<std::string> Parts;
    int Width;
  };
  const int glyph = 8;
  const std::vector<Case> cases = {
      {"", 2, {"G", " =120"}, glyph + 5 * 8},
      {"", 1, {"H", ".=60"}, glyph + 4 * 8},
      {"Allegro", 3, {"Allegro (", "G", ".=120)"}, 9 * 8 + 8 + glyph + 6 * 8},
      {"Largo", 4, {"Largo (", "F", " =40)"}, 7 * 8 + 8 + glyph + 5 * 8},
      {"", 9, {"F", ".=90"}, glyph + 4 * 8},  // a base out of range counts as dotted half
  };
  for (const Case& c : cases) {
    Draw.Clear();
    // Drops the two characters before the number; stoi then stops at the closing parenthesis if
    // there is one.
    const int bpm = std::stoi(c.Parts.back().substr(2));
    EXPECT_EQ(fonts.TempoWidth(c.Text, c.Base, bpm), c.Width) << c.Text << c.Base;
    fonts.DrawTempo(c.Text, c.Base, bpm, 50, -10);
    const std::vector<TDrawOp> texts = Draw.Texts();
    std::vector<std::string> parts;
    for (const TDrawOp& t : texts) parts.push_back(t.Text);
    EXPECT_EQ(parts, c.Parts);
    // Each part starts where the one before it ends.
    int x = 50;
    for (const TDrawOp& t : texts) {
      EXPECT_EQ(t.X1, x) << t.Text;
      x += t.Text.size() == 1 && t.Font == fonts.MusicFont ? glyph
                                                           : static_cast<int>(t.Text.size()) * 8;
    }
  }
}

// Position 6 is 24 pixels below the origin. The text is placed by its top edge, so half its
// height, 10 of 20, is taken off to centre it.
TEST_F(MusicFontsTest, StaffTextIsCentredOnItsPosition) {
  TMusicFonts& fonts = Painting(8);
  fonts.DrawStaffText(kFontStaffItalic, 40, 6, "cresc.");
  const std::vector<TDrawOp> texts = Draw.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Y1, kOrigin + 24 - 10);
  EXPECT_EQ(texts[0].Align, TTextAlign::LeftTop);
  EXPECT_EQ(texts[0].Font, fonts.TextFonts[kFontStaffItalic]);
  EXPECT_EQ(fonts.TextWidth(kFontStaffItalic, "cresc."), 60);

  Draw.Clear();
  // Empty text and font numbers outside the table draw nothing and measure 0, which must be
  // decided before the font array is indexed.
  fonts.DrawStaffText(kFontStaffItalic, 40, 6, "");
  fonts.DrawStaffText(kFontCount, 40, 6, "x");
  fonts.DrawStaffText(-1, 40, 6, "x");
  EXPECT_TRUE(Draw.Ops.empty());
  EXPECT_EQ(fonts.TextWidth(kFontStaffItalic, ""), 0);
  EXPECT_EQ(fonts.TextWidth(kFontCount, "x"), 0);
}

// The line is built from LineWeight one-pixel dotted strokes around its position: y 24 below the
// origin, starting one pixel higher. It brings its own pen, so the selected colour's pen has to be
// put back or whatever is drawn next would come out dotted and grey.
TEST_F(MusicFontsTest, DottedLineUsesTheHiddenColourThenTheCurrentPen) {
  TMusicFonts& fonts = Painting(24);  // LineWeight 3
  const int highlight2 = 6;
  fonts.SelectColor(highlight2);
  fonts.DrawDottedLine(2, 10, 90);
  const std::vector<TDrawOp> lines = Draw.Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const TDrawOp& l : lines) EXPECT_EQ(l.Pen, (TPenDesc{Rgb(192, 192, 192), 1, true}));
  EXPECT_EQ(lines[0].Y1, kOrigin + 24 - 1);
  EXPECT_EQ(Draw.Pen, Colors.Pens[highlight2]);
}

TEST_F(MusicFontsTest, BraceAndBracketEndsStayLeftOfAndAtTheirLine) {
  TMusicFonts& fonts = Painting(10);
  // Two spaces. The same 20 as d gives 20 / 5 + 1 = 5 rounds, which accounts for the 20 arcs and
  // 10 strokes below.
  EXPECT_EQ(fonts.BraceWidth(), 20);
  fonts.DrawBrace(100, 50, 250);
  // d / 5 + 1 rounds of four arcs and two strokes, all left of x.
  EXPECT_EQ(Draw.Arcs().size(), 20u);
  EXPECT_EQ(Draw.Lines().size(), 10u);
  for (const TDrawOp& l : Draw.Lines()) EXPECT_LT(std::max(l.X1, l.X2), 100);
  // The outermost arc boxes must meet the given top and bottom exactly, so the brace neither falls
  // short of the staffs it joins nor passes them.
  int top = INT_MAX, bottom = INT_MIN;
  for (const TDrawOp& a : Draw.Arcs()) {
    top = std::min(top, a.Box.Top);
    bottom = std::max(bottom, a.Box.Bottom);
  }
  EXPECT_EQ(top, 50);
  EXPECT_EQ(bottom, 250);

  Draw.Clear();
  fonts.DrawBracketEnd(100, true);
  const std::vector<TDrawOp> top_arcs = Draw.Arcs();
  ASSERT_EQ(top_arcs.size(), 5u);  // i = 0 .. 2 × 10 / 5
  // The first top arc is a quarter ellipse: it leaves the bottom of its box on the top staff line,
  // at x 100, and curves up and right to the box's right edge. The bottom end is checked at its
  // last arc, which runs from the right edge back to the top of its box.
  EXPECT_EQ(top_arcs[0].Box, (TRect{87, kOrigin - 20 - 40, 113, kOrigin - 20}));
  EXPECT_EQ(top_arcs[0].Start, (TPoint{100, kOrigin - 20}));
  EXPECT_EQ(top_arcs[0].End, (TPoint{113, kOrigin - 40}));
  Draw.Clear();
  fonts.DrawBracketEnd(100, false);
  const std::vector<TDrawOp> bottom_arcs = Draw.Arcs();
  ASSERT_EQ(bottom_arcs.size(), 5u);
  EXPECT_EQ(bottom_arcs[4].Box, (TRect{87, kOrigin + 20 + 4, 113, kOrigin + 20 + 32}));
  EXPECT_EQ(bottom_arcs[4].Start, (TPoint{113, kOrigin + 40}));
  EXPECT_EQ(bottom_arcs[4].End, (TPoint{99, kOrigin + 24}));
}

TEST_F(MusicFontsTest, MeasureContextsAreCountedAndPaintsSupplyTheirOwn) {
  TMusicFonts& fonts = Painter(8);
  // Building the painter creates a context of its own, so later creations are counted from here
  // and not from zero.
  const int afterBuild = Device.Created;
  EXPECT_EQ(Device.Alive, 0);  // the screen context of SetStaffSpace is gone again

  // The context is shared by counting: the second acquire reuses the first one's, and it goes away
  // with the last release, not the first.
  fonts.AcquireMeasureDC();
  fonts.AcquireMeasureDC();
  EXPECT_EQ(Device.Created, afterBuild + 1);
  EXPECT_EQ(Device.Alive, 1);
  fonts.TextWidth(kFontStaffBold, "abc");  // measures on the acquired context
  EXPECT_EQ(Device.Created, afterBuild + 1);
  fonts.ReleaseMeasureDC();
  EXPECT_EQ(Device.Alive, 1);
  fonts.ReleaseMeasureDC();
  EXPECT_EQ(Device.Alive, 0);
  EXPECT_EQ(fonts.MeasureDC, nullptr);
  // The count must stay at 0. If it went negative, the next acquire would bring it to 0 instead of
  // 1 and the counting would be off from then on.
  fonts.ReleaseMeasureDC();  // one too many changes nothing
  EXPECT_EQ(fonts.MeasureRefCount, 0);

  // A width asked outside any pass gets a context for as long as it takes.
  EXPECT_EQ(fonts.TextWidth(kFontStaffBold, "abc"), 24);
  EXPECT_EQ(Device.Alive, 0);

  TRecordingDrawContext measure(Device.Metrics);
  // With a second context given, text is drawn on the first and measured on the second. The paint
  // counts as one holder of the measuring context, so asking for widths during it creates none.
  fonts.BeginDrawing(Draw, measure);
  EXPECT_TRUE(fonts.Painting);
  EXPECT_EQ(fonts.MeasureRefCount, 1);
  EXPECT_EQ(Draw.Pen, Colors.Pens[kColorPrinterDefault]);
  EXPECT_EQ(Draw.TextColor, Colors.Colors[kColorPrinterDefault]);
  fonts.DrawStaffText(kFontStaffBold, 0, 0, "abc");
  EXPECT_EQ(measure.Measures, 1);
  EXPECT_EQ(Draw.Measures, 0);
  // Both pointers are cleared because the contexts belong to the caller and may be gone after the
  // paint.
  fonts.EndDrawing();
  EXPECT_FALSE(fonts.Painting);
  EXPECT_EQ(fonts.MeasureRefCount, 0);
  EXPECT_EQ(fonts.DrawDC, nullptr);
  EXPECT_EQ(fonts.MeasureDC, nullptr);

  // After the paint the primitives draw nothing but still measure.
  Draw.Clear();
  EXPECT_EQ(fonts.DrawGlyph(kGlyphFilledHead, 0, 0), 8);
  fonts.DrawStaffLines(0, 100, true);
  fonts.DrawBarLine(0, kBarDouble, -4, 4);
  // The tempo's parts are placed by measured widths, so this call may need a context even though
  // it draws nothing; the count of living contexts shows that none is left over.
  fonts.DrawTempo("Presto", 2, 160, 0, 0);
  EXPECT_TRUE(Draw.Ops.empty());
  EXPECT_EQ(Device.Alive, 0);
}

// Text colour and pen have to change together, since glyphs are drawn as text and stems, lines and
// arcs with the pen.
TEST_F(MusicFontsTest, SelectColorSetsTextAndPen) {
  TMusicFonts& fonts = Painting(8);
  for (int i = 0; i < kStaffColorCount; ++i) {
    fonts.SelectColor(i);
    EXPECT_EQ(fonts.CurrentColor, i);
    EXPECT_EQ(Draw.TextColor, TStaffColorHandles::DefaultColors[i]);
    EXPECT_EQ(Draw.Pen, (TPenDesc{TStaffColorHandles::DefaultColors[i], 1, false}));
  }
  fonts.SelectColor(99);  // no such colour: ordinary notation
  // The index stored is the replacement and not the 99 asked for, so later lookups by CurrentColor
  // stay inside the tables.
  EXPECT_EQ(fonts.CurrentColor, kColorPrinterDefault);
  EXPECT_EQ(Draw.TextColor, Rgb(0, 0, 0));
}

// The values are spelled out here because SelectColorSetsTextAndPen compares with DefaultColors
// itself and would not notice a changed table. The order is part of the check, as colours are
// looked up by index.
TEST(StaffColorHandles, DefaultColoursAndNames) {
  const TStaffColorHandles colors;
  const TColorRef expected[] = {0x000000, 0xC00000, 0x000000, 0xC0C0C0,
                                0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000};
  for (int i = 0; i < kStaffColorCount; ++i) {
    EXPECT_EQ(colors.Colors[i], expected[i]) << i;
    EXPECT_EQ(colors.Pens[i], (TPenDesc{expected[i], 1, false}));
  }
  EXPECT_STREQ(TStaffColorHandles::ColorNames[kColorHiddenNotation], "Hidden Notation");
  EXPECT_STREQ(TStaffColorHandles::ColorNames[7], "Highlight 3");
}

TEST_F(MusicFontsTest, MusicFontInstalledOnlyWhenNotSubstituted) {
  EXPECT_TRUE(TMusicFonts::MusicFontInstalled());
  // Makes the device answer a request for this face with something else, which is how a missing
  // font shows itself: the request succeeds, so the face obtained has to be compared with the one
  // asked for.
  Device.Metrics.MissingFaces.insert("QLCV15");
  EXPECT_FALSE(TMusicFonts::MusicFontInstalled());
  // The painter still works with whatever it got.
  TMusicFonts& fonts = Painting(8);
  fonts.DrawGlyph(kGlyphTrebleClef, 0, 4);
  EXPECT_EQ(Draw.Texts().size(), 1u);
}

// Uses TEST and not the fixture, so no recording device is constructed here. Run after the
// fixture's tests in the same process, it also depends on their devices having been withdrawn when
// they were destroyed. Building the painter and asking for widths must work and give 0.
TEST(MusicFontsWithoutDevice, NothingInstalledMeasuresNothing) {
  // The null device stands in before a real one is installed.
  TMusicFontsData data;
  TStaffColorHandles colors;
  TMusicFonts fonts(data, 8, colors);
  EXPECT_FALSE(TMusicFonts::MusicFontInstalled());
  EXPECT_EQ(fonts.GlyphWidth(kGlyphFilledHead), 0);
  EXPECT_EQ(fonts.TextWidth(kFontStaffBold, "abc"), 0);
  EXPECT_EQ(fonts.TimeSigWidth(0, 3, 4), 0);
}

}  // namespace
}  // namespace ql
