#include <gtest/gtest.h>

#include <vector>

#include "drawn_line.h"
#include "notation/signatures.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TGlyphMark;

constexpr int kX = 100;
constexpr int kSpace = 8;  // every music glyph is one space wide on the recording device

uint16_t Letters(std::initializer_list<int> letters) {
  unsigned bits = 0;
  for (int letter : letters) bits |= 1u << letter;
  return static_cast<uint16_t>(bits);
}

TEST(SignatureDrawingTest, ClefsDrawTheirGlyphAndTakeTheTrebleClefsWidth) {
  struct Case {
    int Type, Shift, Glyph, Pos;
  };
  // An unknown clef type is drawn as the treble clef the model takes it for.
  const Case cases[] = {{kClefTreble, 0, kGlyphTrebleClef, 4}, {kClefBass, 0, kGlyphBassClef, 4},
                        {kClefAlto, 0, kGlyphCClef, 4},        {kClefTenor, 0, kGlyphCClef, 2},
                        {7, 0, kGlyphTrebleClef, 4},           {kClefBass, 9, kGlyphBassClef, 4}};
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& clef = line.AddStaff().Make<TClefData>();
    clef.ClefType = static_cast<uint8_t>(c.Type);
    clef.OctaveShift = static_cast<uint8_t>(c.Shift);
    line.Open(kSpace);
    EXPECT_EQ(line.MeasureOf(0, 1), line.Painter->GlyphWidth(kGlyphTrebleClef));
    line.DrawItem(0, 1, kX);
    EXPECT_EQ(line.Glyphs(), std::vector<TGlyphMark>{line.Glyph(c.Glyph, kX, c.Pos)}) << c.Type;
  }
}

TEST(SignatureDrawingTest, KeySignaturesPlaceNaturalsFlatsAndSharpsByClef) {
  struct Mark {
    int Glyph, Dx, Pos;
  };
  struct Case {
    const char* What;
    int Clef;
    uint16_t Flats, Sharps, PreviousFlats, PreviousSharps;
    std::vector<Mark> Marks;
    int Width;
  };
  const uint16_t threeSharps = Letters({kLetterF, kLetterC, kLetterG});
  const uint16_t twoFlats = Letters({kLetterB, kLetterE});
  const uint16_t twoSharps = Letters({kLetterF, kLetterC});
  const int n = kGlyphNatural, f = kGlyphFlat, s = kGlyphSharp;
  const int half = kSpace / 2;  // half a flat's width
  const Case cases[] = {
      {"treble A major",
       kClefTreble,
       0,
       threeSharps,
       0,
       0,
       {{s, 0, -4}, {s, 8, -1}, {s, 16, -5}},
       24},
      {"bass A major", kClefBass, 0, threeSharps, 0, 0, {{s, 0, -2}, {s, 8, 1}, {s, 16, -3}}, 24},
      {"alto F major", kClefAlto, Letters({kLetterB}), 0, 0, 0, {{f, 0, 1}}, 8},
      {"tenor G major", kClefTenor, 0, Letters({kLetterF}), 0, 0, {{s, 0, 2}}, 8},
      // Naturals in the order the sharps were written, a pixel apart (a fifth of a space),
      // half a flat, then the new flat.
      {"three sharps to one flat",
       kClefTreble,
       Letters({kLetterB}),
       0,
       0,
       threeSharps,
       {{n, 0, -4}, {n, 9, -1}, {n, 18, -5}, {f, 27 + half, 0}},
       39},
      // Half a flat closes the naturals and half a flat opens the sharps, but the width
      // reserves only one of the halves.
      {"two flats to two sharps",
       kClefTreble,
       0,
       twoSharps,
       twoFlats,
       0,
       {{n, 0, 0}, {n, 9, -3}, {s, 18 + 2 * half, -4}, {s, 26 + 2 * half, -1}},
       4 + 18 + 16},
      {"a sharp and a flat",
       kClefTreble,
       Letters({kLetterB}),
       Letters({kLetterF}),
       0,
       0,
       {{f, 0, 0}, {s, 8 + half, -4}},
       20},
      {"C major", kClefTreble, 0, 0, 0, 0, {}, 0},
      // Bits past G, a clef that does not exist and a mixed key before: letters only,
      // treble positions, no naturals.
      {"absurd",
       200,
       0xFFFF,
       0xFFFF,
       0xFFFF,
       0xFFFF,
       {{f, 0, 0},
        {f, 8, -3},
        {f, 16, 1},
        {f, 24, -2},
        {f, 32, 2},
        {f, 40, -1},
        {f, 48, 3},
        {s, 56 + half, -4},
        {s, 64 + half, -1},
        {s, 72 + half, -5},
        {s, 80 + half, -2},
        {s, 88 + half, 1},
        {s, 96 + half, -3},
        {s, 104 + half, 0}},
       half + 112},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& key = line.AddStaff().Make<TKeyData>(c.Flats, c.Sharps);
    key.ClefInForce = static_cast<uint8_t>(c.Clef);
    key.PreviousFlats = c.PreviousFlats;
    key.PreviousSharps = c.PreviousSharps;
    line.Open(kSpace);
    EXPECT_EQ(line.MeasureOf(0, 1), c.Width) << c.What;
    line.DrawItem(0, 1, kX);
    std::vector<TGlyphMark> expected;
    for (const Mark& m : c.Marks) expected.push_back(line.Glyph(m.Glyph, kX + m.Dx, m.Pos));
    EXPECT_EQ(line.Glyphs(), expected) << c.What;
  }
}

TEST(SignatureDrawingTest, TimeSignaturesShowTheirNumbersOrSign) {
  struct Case {
    int Beats, BeatValue, Style;
    std::vector<char> Drawn;
  };
  // A beat value past the sixty-fourth shows as a quarter; an unknown style as numbers.
  const Case cases[] = {{3, 3, kSignatureStandard, {'3', '8'}},
                        {4, 9, kSignatureStandard, {'4', '4'}},
                        {6, 3, 7, {'6', '8'}},
                        {4, 2, kSignatureCommonTime, {kGlyphChars[kGlyphCommonTime]}},
                        {2, 1, kSignatureAllaBreve, {kGlyphChars[kGlyphCutTime]}}};
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& time = line.AddStaff().Make<TTimeSignatureData>();
    time.Beats = static_cast<uint8_t>(c.Beats);
    time.BeatValue = static_cast<uint8_t>(c.BeatValue);
    time.SignatureStyle = static_cast<uint8_t>(c.Style);
    line.Open(kSpace);
    line.DrawItem(0, 1, kX);
    std::vector<char> drawn;
    for (const TGlyphMark& mark : line.Glyphs()) drawn.push_back(mark.Char);
    EXPECT_EQ(drawn, c.Drawn) << c.Beats << "/" << c.BeatValue;
    const int shownValue = c.BeatValue <= 5 ? 1 << c.BeatValue : 4;
    EXPECT_EQ(line.MeasureOf(0, 1), line.Painter->TimeSigWidth(c.Style, c.Beats, shownValue));
  }
}

}  // namespace
}  // namespace ql
