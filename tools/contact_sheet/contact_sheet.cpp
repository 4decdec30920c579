/*
 * Lays out and draws a sheet of notation exhibits at each requested staff space, and records boxes
 * where ink or bare paper is expected. A fixed table of cells supplies the exhibits; each cell is
 * a function that draws at an x on the current staff and returns its width. Run measures each
 * cell, wraps it onto rows of staff lines, and ends each size with two pairs of joined staffs. The
 * constructor calls Run without a draw context to learn the height, and Draw calls it again with
 * one, so both passes must break rows alike. The exhibits share one TMusicFonts per size, whose
 * StaffOrigin decides which staff they land on.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "display/staff_colors.h"
#include "notation/bar_line.h"
#include "notation/fonts_data.h"

namespace ql {

namespace {

// The rows of a band, in spaces: the middle line stands 7 spaces below the row's top,
// which leaves room for bar numbers, tempo marks and ledger lines above, pedal marks and
// labels below.
constexpr int kRowSpaces = 16;
constexpr int kOriginSpaces = 7;
// Positions count half spaces from the middle line and grow downwards, so 14 is 7 spaces below it
// and 14 spaces into the 16 of a row.
constexpr int kLabelPos = 14;
constexpr int kFontLabel = kFontPageSmallText;
constexpr int kFontTitle = kFontPageText;
// Probes look at boxes a few pixels wide; below this space they would land on lines.
constexpr int kMinProbeSpace = 8;

// What an exhibit needs to draw and probe: the fonts of one size, and short forms for the staff
// space, the filled head's width and the y of a position. Y follows the fonts' current
// StaffOrigin, so its result holds only for the row being drawn.
struct TSheet {
  TMusicFonts& F;
  std::vector<TInkProbe>* Probes;  // null during the layout pass

  int S() const { return F.Space; }
  int N() const { return F.GlyphWidth(kGlyphFilledHead); }
  int Y(int pos) const { return F.PositionY(pos); }
  // Records that the box from (x1, y1) to (x2, y2) should hold ink, or none when ink is false.
  // Nothing is recorded while measuring, so an exhibit may call this without checking which pass
  // it is in.
  void Probe(std::string what, int x1, int y1, int x2, int y2, bool ink) const {
    if (Probes && S() >= kMinProbeSpace)
      Probes->push_back({std::move(what), {x1, y1, x2, y2}, ink});
  }
};

// A cell draws one exhibit at x on the current staff and returns its width.
struct TCell {
  // The caption under the exhibit. Its width counts too, so a long label widens the cell.
  const char* Label;
  // Called at x 0 to measure, then again at the real x, so the returned width must not depend on x
  // and the call must leave no state behind.
  std::function<int(TSheet&, int)> Draw;
};

// A note as the score draws one: ledger lines, head, stem with flags.
int Note(TSheet& s, int x, int pos, int head, int stem, int flags, bool grace = false) {
  // A stem of 0 draws the head alone and returns its width; otherwise the width is what the stem
  // call returns.
  const int w = s.F.GlyphWidth(head);
  // Lines stand on even positions and the outer ones at -4 and 4. Position 5 is the space just
  // outside the staff, and 6 is the first that needs a ledger line.
  if (std::abs(pos) > 5) {
    const int o = w / 4 + 1;
    s.F.DrawLedgerLines(x - o, pos, 2 * o + w);
  }
  s.F.DrawGlyph(head, x, pos);
  if (stem > 0) return s.F.DrawStemUp(x, pos, grace, flags);
  if (stem < 0) return s.F.DrawStemDown(x, pos, grace, flags);
  return w;
}

// Draws an augmentation dot a little right of xAfterHead and returns the extra width to add to the
// note's. With a dot 4 wide and xAfterHead 100, the offset is 2.4 + 1 and the sum is cut down to
// 103.
int Dot(TSheet& s, int xAfterHead, int pos) {
  const int d = s.F.GlyphWidth(kGlyphDot);
  s.F.DrawGlyph(kGlyphDot, static_cast<int>(0.6 * d + xAfterHead + 1), pos);
  return d + 2;
}

// The sheet and x come last here and in the functions below, so that the cell table can bind the
// leading arguments and leave these two open.
int Clef(int kind, int shift, TSheet& s, int x) {
  const int w = s.F.DrawClef(x, kind, shift);
  // Only the unshifted clef is probed, since the boxes that want bare paper above and below are
  // set for its outline alone.
  if (kind == 0 && shift == 0) {
    // The treble clef reaches about 1.4 spaces above the top line and 1.6 below the bottom.
    s.Probe("treble clef top", x, s.Y(-4) - s.S() * 5 / 4, x + w, s.Y(-4) - s.S() / 3, true);
    // At space 8 the ink box above runs from 10 to 2 pixels over the top line and this empty one
    // from 24 to 14, which leaves 4 pixels between them untested.
    s.Probe("above treble clef", x, s.Y(-4) - 3 * s.S(), x + w, s.Y(-4) - s.S() * 7 / 4, false);
    s.Probe("treble clef tail", x, s.Y(4) + s.S() / 3, x + w, s.Y(4) + s.S() * 5 / 4, true);
    s.Probe("below treble clef", x, s.Y(4) + 2 * s.S(), x + w, s.Y(4) + 3 * s.S(), false);
  }
  if (kind == kClefKindPercussion) {
    // Two bars standing a space above and below the middle line.
    s.Probe("percussion clef bar", x, s.Y(-1) - 1, x + w / 3, s.Y(-1) + 2, true);
    // Position -3 is the middle of the top space, so a quarter space either way stays clear of the
    // lines at -4 and -2.
    s.Probe("above percussion clef", x, s.Y(-3) - s.S() / 4, x + w, s.Y(-3) + s.S() / 4, false);
    s.Probe("below percussion clef", x, s.Y(3) - s.S() / 4, x + w, s.Y(3) + s.S() / 4, false);
  }
  if (kind == 1 && shift == 0) {
    s.Probe("bass clef body", x, s.Y(-4) + 2, x + w, s.Y(-2) - 2, true);
    s.Probe("above bass clef", x, s.Y(-4) - s.S() * 3 / 2, x + w, s.Y(-4) - s.S() / 2, false);
    s.Probe("below bass clef", x, s.Y(4) + s.S() / 2, x + w, s.Y(4) + 2 * s.S(), false);
  }
  return w;
}

int TimeSig(int style, int beats, int value, TSheet& s, int x) {
  const int w = s.F.TimeSigWidth(style, beats, value);
  s.F.DrawTimeSig(style, beats, value, x);
  // Only the plain 4/4 is probed; the boxes count on one digit filling each half of the staff.
  if (style == 0 && beats == 4 && value == 4) {
    const int lw = s.F.LineWeight;
    // Inside the staff a probe keeps to one space, clear of the lines.
    s.Probe("upper digit", x, s.Y(-4) + lw + 1, x + w, s.Y(-2) - lw - 1, true);
    s.Probe("lower digit", x, s.Y(2) + lw + 1, x + w, s.Y(4) - lw - 1, true);
    s.Probe("above time signature", x, s.Y(-4) - s.S(), x + w, s.Y(-4) - s.S() / 3, false);
    s.Probe("below time signature", x, s.Y(4) + s.S() / 3, x + w, s.Y(4) + s.S(), false);
  }
  return w;
}

// Draws the accidental with a filled head after it, to show the spacing between them. A double
// flat takes two columns: with a column of 8 and a head 10 wide the head stands at x + 16 and the
// cell is 26 wide, against 18 for the others.
int Accidental(int glyph, int pos, TSheet& s, int x) {
  s.F.DrawGlyph(glyph, x, pos);
  const int columns = glyph == kGlyphDoubleFlat ? 2 : 1;
  const int head = x + columns * s.F.AccidentalColumn;
  s.F.DrawGlyph(kGlyphFilledHead, head, pos);
  // These boxes count on the table placing the sharp on the top line, at -4: above it no staff
  // line adds ink. Moving that cell into the staff would break the empty probe.
  if (glyph == kGlyphSharp) {
    const int w = s.F.GlyphWidth(glyph);
    s.Probe("sharp", x, s.Y(pos) - s.S() * 3 / 4, x + w, s.Y(pos) - s.F.LineWeight - 1, true);
    s.Probe("above sharp", x, s.Y(pos) - s.S() * 9 / 4, x + w, s.Y(pos) - s.S() * 7 / 4, false);
  }
  return head - x + s.N();
}

int Head(TSheet& s, int x) {
  // Position 1 is the space between the middle line and the next one down, so the head should just
  // fill it.
  const int pos = 1;
  s.F.DrawGlyph(kGlyphFilledHead, x, pos);
  const int n = s.N();
  const int c = x + n / 2;
  s.Probe("filled head centre", c - 1, s.Y(pos) - 1, c + 2, s.Y(pos) + 2, true);
  // At space 8 the line above is 4 pixels from the head's centre and this box covers 7 to 5, just
  // past the line, so a head that bulges over it is caught.
  s.Probe("above filled head", x + n / 4, s.Y(pos) - s.S() * 7 / 8, x + n * 3 / 4,
          s.Y(pos) - s.S() * 5 / 8, false);
  s.Probe("below filled head", x + n / 4, s.Y(pos) + s.S() * 5 / 8, x + n * 3 / 4,
          s.Y(pos) + s.S() * 7 / 8, false);
  s.Probe("right of filled head", x + n + 2, s.Y(pos) - 1, x + n + s.S() / 2, s.Y(pos) + 2, false);
  return n;
}

// The x head crosses on its line, open between its arms.
int CrossHead(TSheet& s, int x) {
  // Position -5 is just above the top line and needs no ledger line, so neither can put ink
  // between the arms.
  const int pos = -5;
  const int w = Note(s, x, pos, kGlyphCrossHead, 1, 1);
  const int c = x + s.N() / 2;
  s.Probe("x head centre", c - 1, s.Y(pos) - 1, c + 2, s.Y(pos) + 2, true);
  s.Probe("between x head arms", c - 1, s.Y(pos) - s.S() * 7 / 16, c + 2, s.Y(pos) - s.S() * 5 / 16,
          false);
  return w;
}

// The circled x is narrower than the filled head and stands against the up stem.
int CircledCrossHead(TSheet& s, int x) {
  const int pos = -5;
  const int w = Note(s, x, pos, kGlyphCircledCrossHead, 1, 0);
  // The centre comes from the filled head's width, not this glyph's own, since the head is set
  // against a stem that stands where a filled head's would.
  const int c = x + s.N() / 2;
  s.Probe("circled x head centre", c - 1, s.Y(pos) - 1, c + 2, s.Y(pos) + 2, true);
  // The box lies just left of the stem at x + N - 1, so ink in it comes from the head reaching the
  // stem and not from the stem itself.
  s.Probe("circled x head at its stem", x + s.N() - 3, s.Y(pos) + 1, x + s.N() - 1,
          s.Y(pos) + s.S() / 4, true);
  return w;
}

int Flagged(int stem, int flags, TSheet& s, int x) {
  // A stem spans 7 positions, so from 3 it ends at -4, the top line, and from -3 at 4, the bottom
  // line. The flag boxes below are fixed to those two ends.
  const int pos = stem > 0 ? 3 : -3;
  const int w = Note(s, x, pos, kGlyphFilledHead, stem, flags);
  if (flags != 1) return w;
  if (stem > 0) {
    // The stem ends on the top line, and the flag hangs from there.
    const int stemX = x + s.N() - 1;
    const int fw = s.F.GlyphWidth(kGlyphFlagUp);
    const int lw = s.F.LineWeight;
    // Starts 2 pixels right of the stem and stays between the top two lines, so that only the flag
    // can supply the ink.
    s.Probe("up flag", stemX + 2, s.Y(-4) + lw + 1, stemX + fw, s.Y(-2) - lw - 1, true);
    s.Probe("above up flag", stemX + 2, s.Y(-4) - s.S() * 3 / 2, stemX + fw, s.Y(-4) - s.S() / 3,
            false);
  } else {
    const int fw = s.F.GlyphWidth(kGlyphFlagDown);
    const int lw = s.F.LineWeight;
    s.Probe("down flag", x + 2, s.Y(2) + lw + 1, x + fw, s.Y(4) - lw - 1, true);
    s.Probe("below down flag", x + 2, s.Y(4) + s.S() / 3, x + fw, s.Y(4) + s.S() * 3 / 2, false);
  }
  return w;
}

int Rest(int glyph, int pos, TSheet& s, int x) {
  const int w = s.F.DrawGlyph(glyph, x, pos);
  const int lw = s.F.LineWeight;
  // The boxes use fixed lines: the whole rest hangs from -2 and the half rest sits on 0. They
  // match the positions given in the cell table, so change both together.
  if (glyph == kGlyphWholeRest) {
    s.Probe("whole rest", x + 2, s.Y(-2) + lw + 1, x + w - 2, s.Y(-2) + s.S() / 2, true);
    s.Probe("above whole rest", x + 2, s.Y(-2) - s.S() * 3 / 4, x + w - 2, s.Y(-2) - lw - 1, false);
  } else if (glyph == kGlyphHalfRest) {
    s.Probe("half rest", x + 2, s.Y(0) - s.S() / 2, x + w - 2, s.Y(0) - lw - 1, true);
    s.Probe("below half rest", x + 2, s.Y(0) + lw + 1, x + w - 2, s.Y(0) + s.S() * 3 / 4, false);
  }
  return w;
}

int BarLine(int kind, TSheet& s, int x) {
  s.F.DrawBarLine(x, kind, -4, 4);
  const int w = s.F.BarLineWidth(kind);
  if (kind == kBarLocalRepeatOpen) {
    // The middle of the repeat dots' column, taken to start 6 line weights from x: with a line
    // weight of 1 and a glyph 4 wide it is x + 8.
    const int dots = x + 6 * s.F.LineWeight + s.F.GlyphWidth(kGlyphRepeatDots) / 2;
    s.Probe("upper repeat dot", dots - 1, s.Y(-1) - 1, dots + 2, s.Y(-1) + 2, true);
    s.Probe("lower repeat dot", dots - 1, s.Y(1) - 1, dots + 2, s.Y(1) + 2, true);
    // The dots belong at -1 and 1 only; the space at -3 in the same column must stay empty.
    s.Probe("no repeat dot", dots - 1, s.Y(-3) - 1, dots + 2, s.Y(-3) + 2, false);
  }
  return w;
}

// Notes with their stems up (stem > 0) or down, joined by count beams along the line from
// the first stem tip to the last, the way a beam group stands.
int Beamed(TSheet& s, int x, const std::vector<int>& positions, int stem, int count,
           bool grace = false) {
  // Positions must not be empty, as the first and last note fix the beam.
  const int head = grace ? kGlyphGraceHead : kGlyphFilledHead;
  const int w = s.F.GlyphWidth(head);
  const int step = grace ? w * 2 : w * 5 / 2;
  // Stem length in positions: 7 is three and a half spaces, a grace note's 4 is two.
  const int length = grace ? 4 : 7;
  std::vector<int> xs;
  for (size_t i = 0; i < positions.size(); ++i) {
    const int hx = x + static_cast<int>(i) * step;
    // Heads only. The stems follow once both ends of the beam are known, because the inner ones
    // must reach the beam and not a fixed length.
    Note(s, hx, positions[i], head, 0, 0);
    // An up stem stands on the head's right edge, a down stem on its left.
    xs.push_back(stem > 0 ? hx + w - 1 : hx);
  }
  const int x1 = xs.front();
  const int x2 = xs.back();
  const int y1 = s.Y(positions.front() - stem * length);
  const int y2 = s.Y(positions.back() - stem * length);
  for (size_t i = 0; i < positions.size(); ++i) {
    // Each tip lies on the straight line from the first to the last. With positions 2, 1, 0, -1,
    // space 8 and heads 10 wide, the beam rises 12 pixels over 75, so the second tip is 12 * 25 /
    // 75 = 4 higher. The test avoids dividing by zero for a single note.
    const int tip = y1 + (x2 != x1 ? (y2 - y1) * (xs[i] - x1) / (x2 - x1) : 0);
    s.F.DrawVLine(xs[i], s.Y(positions[i]), tip);
  }
  s.F.DrawBeams(x1, y1, x2, y2, stem, grace, count);
  return x2 - x + w;
}

// Shows the mark in two forms: with a bracket over three separately stemmed notes, or without one
// over a beamed group.
int Tuplet(bool bracket, TSheet& s, int x) {
  const std::vector<int> positions = {1, 0, -1};
  if (bracket) {
    const int n = s.N();
    for (int i = 0; i < 3; ++i) Note(s, x + i * 2 * n, positions[i], kGlyphFilledHead, 1, 0);
    // The heads start at 0, 2n and 4n, so 5n is the right edge of the last.
    const int x2 = x + 5 * n;
    // The highest note is at -1 and its stem tip at -8; the bracket's right end goes one space
    // above that, and its left end half a space lower to follow the rising notes.
    const int y = s.Y(-1 - 7) - s.S();
    s.F.DrawTupletMark(1, x, y + s.S() / 2, x2, y, true);
    return x2 - x;
  }
  const int w = Beamed(s, x, positions, 1, 1);
  // The stem tips at the two ends are at -6 and -8. Lifting both by the same space and a half
  // keeps the mark parallel to the beam.
  const int y1 = s.Y(1 - 7) - s.S() * 3 / 2;
  const int y2 = s.Y(-1 - 7) - s.S() * 3 / 2;
  s.F.DrawTupletMark(1, x + s.N() - 1, y1, x + w - 1, y2, false);
  return w;
}

// Stems point away from the arc, which runs from the first head's right edge to the second's left
// edge. With heads 10 wide that is 10 to 30, in a cell 40 wide.
int Tie(bool below, TSheet& s, int x) {
  const int pos = below ? 1 : -3;
  const int stem = below ? 1 : -1;
  const int n = s.N();
  const int second = x + 3 * n;
  Note(s, x, pos, kGlyphHalfHead, stem, 0);
  Note(s, second, pos, kGlyphHalfHead, stem, 0);
  s.F.DrawTieArc(pos, below, x + n, second, true);
  return second - x + n;
}

int Slur(bool above, TSheet& s, int x) {
  const std::vector<int> positions =
      above ? std::vector<int>{-1, -3, -2, 0} : std::vector<int>{1, 3, 2, 0};
  const int stem = above ? -1 : 1;  // the slur goes on the side of the heads
  const int n = s.N();
  int lastX = x;
  for (size_t i = 0; i < positions.size(); ++i) {
    lastX = x + static_cast<int>(i) * 2 * n;
    Note(s, lastX, positions[i], kGlyphFilledHead, stem, 0);
  }
  // The smallest position is the highest head. The heads reach -3 or 3, so the arc's ends go two
  // positions further out, to -5 or 5, both on one level so the slur lies flat.
  const int edge = above ? *std::min_element(positions.begin(), positions.end()) - 2
                         : *std::max_element(positions.begin(), positions.end()) + 2;
  s.F.DrawSlurArc(above ? 1 : -1, x, s.Y(edge), lastX + n, s.Y(edge));
  return lastX + n - x;
}

int Articulated(int which, TSheet& s, int x) {
  const int n = s.N();
  switch (which) {
    case 0: {  // staccato above a down stem
      Note(s, x, -1, kGlyphFilledHead, -1, 0);
      // Centres the dot on the head: a head 10 wide and a dot 4 wide put it at x + 3.
      s.F.DrawGlyph(kGlyphDot, x + n / 2 - s.F.GlyphWidth(kGlyphDot) / 2, -3);
      break;
    }
    case 1:  // tenuto below an up stem
      Note(s, x, 1, kGlyphFilledHead, 1, 0);
      s.F.DrawGlyph(kGlyphTenuto, x, 4);
      break;
    case 2:  // accent above a down stem
      Note(s, x, -2, kGlyphFilledHead, -1, 0);
      s.F.DrawGlyph(kGlyphAccent, x, -4);
      break;
    default:  // staccato and accent below an up stem
      Note(s, x, 2, kGlyphFilledHead, 1, 0);
      // With both marks the dot stays nearest the head and the accent goes two positions beyond
      // it, so they do not overlap.
      s.F.DrawGlyph(kGlyphDot, x + n / 2 - s.F.GlyphWidth(kGlyphDot) / 2, 5);
      s.F.DrawGlyph(kGlyphAccent, x, 7);
      break;
  }
  // The same width for each case, wide enough for the accent even where none is drawn.
  return std::max(n, s.F.GlyphWidth(kGlyphAccent));
}

int Flow(int kind, TSheet& s, int x) {
  // Two and a half spaces above the top line. The coda sign over its word goes to -14, which is 7
  // spaces up and level with the row's top.
  const int pos = -9;
  switch (kind) {
    case 0: {  // "Coda": the sign above the word
      s.F.DrawGlyph(kGlyphCoda, x, pos - 5);
      s.F.DrawStaffText(kFontStaffItalic, x, pos, "Coda");
      return std::max(s.F.GlyphWidth(kGlyphCoda), s.F.TextWidth(kFontStaffItalic, "Coda"));
    }
    case 1: {  // "To Coda" and the sign
      const int w = s.F.TextWidth(kFontStaffItalic, "To Coda ");
      s.F.DrawStaffText(kFontStaffItalic, x, pos, "To Coda ");
      return w + s.F.DrawGlyph(kGlyphCoda, x + w, pos);
    }
    default: {  // "D.S.", the segno, " al Coda"
      int at = x;
      s.F.DrawStaffText(kFontStaffItalic, at, pos, "D.S.");
      at += s.F.TextWidth(kFontStaffItalic, "D.S.");
      at += s.F.DrawGlyph(kGlyphSegno, at, pos);
      s.F.DrawStaffText(kFontStaffItalic, at, pos, " al Coda");
      return at + s.F.TextWidth(kFontStaffItalic, " al Coda") - x;
    }
  }
}

int Tempo(std::string_view text, int base, int bpm, TSheet& s, int x) {
  s.F.DrawTempo(text, base, bpm, x, -10);
  return s.F.TempoWidth(text, base, bpm);
}

int BarNumber(int style, int number, TSheet& s, int x) {
  const int w = s.F.BarLineWidth(kBarSingle);
  s.F.DrawBarLine(x, kBarSingle, -4, 4);
  s.F.DrawBarNumber(x + w / 2, -9, style, number);
  // The number is placed at the bar line's middle, so only half its width counts to the right; the
  // extra space keeps the next cell away.
  return std::max(w, s.F.BarNumberWidth(style, number) / 2 + s.S());
}

int Glyph(int glyph, int pos, TSheet& s, int x) {
  return s.F.DrawGlyph(glyph, x, pos);
}

// The bound table keeps only the pointer, so the text must live as long as the table; string
// literals do.
int Text(int font, int pos, const char* text, TSheet& s, int x) {
  s.F.DrawStaffText(font, x, pos, text);
  return s.F.TextWidth(font, text);
}

const std::vector<TCell>& Cells() {
  using namespace std::placeholders;
  // Built once and shared by all sizes and both passes. The order here is the order on the sheet,
  // and a cell added or widened can move row breaks and change the sheet's height.
  static const std::vector<TCell> cells = {
      {"treble", std::bind(Clef, 0, 0, _1, _2)},
      {"bass", std::bind(Clef, 1, 0, _1, _2)},
      {"alto", std::bind(Clef, 2, 0, _1, _2)},
      {"tenor", std::bind(Clef, 3, 0, _1, _2)},
      {"8va", std::bind(Clef, 0, 1, _1, _2)},
      {"8vb", std::bind(Clef, 0, 2, _1, _2)},
      {"bass 8va", std::bind(Clef, 1, 1, _1, _2)},
      {"bass 8vb", std::bind(Clef, 1, 2, _1, _2)},
      {"alto 8va", std::bind(Clef, 2, 1, _1, _2)},
      {"tenor 8vb", std::bind(Clef, 3, 2, _1, _2)},
      {"perc.", std::bind(Clef, kClefKindPercussion, 0, _1, _2)},
      {"4/4", std::bind(TimeSig, 0, 4, 4, _1, _2)},
      {"12/8", std::bind(TimeSig, 0, 12, 8, _1, _2)},
      {"3/16", std::bind(TimeSig, 0, 3, 16, _1, _2)},
      {"C", std::bind(TimeSig, 1, 4, 4, _1, _2)},
      {"cut", std::bind(TimeSig, 2, 2, 2, _1, _2)},
      {"sharp", std::bind(Accidental, kGlyphSharp, -4, _1, _2)},
      {"flat", std::bind(Accidental, kGlyphFlat, 0, _1, _2)},
      {"natural", std::bind(Accidental, kGlyphNatural, -1, _1, _2)},
      {"x", std::bind(Accidental, kGlyphDoubleSharp, -3, _1, _2)},
      {"bb", std::bind(Accidental, kGlyphDoubleFlat, 2, _1, _2)},
      {"head", Head},
      {"whole", [](TSheet& s, int x) { return Note(s, x, 1, kGlyphWholeHead, 0, 0); }},
      {"half", [](TSheet& s, int x) { return Note(s, x, 3, kGlyphHalfHead, 1, 0); }},
      {"half", [](TSheet& s, int x) { return Note(s, x, -3, kGlyphHalfHead, -1, 0); }},
      {"ledger", [](TSheet& s, int x) { return Note(s, x, -8, kGlyphWholeHead, 0, 0); }},
      {"x", CrossHead},
      {"", [](TSheet& s, int x) { return Note(s, x, -6, kGlyphCrossHalfHead, 1, 0); }},
      {"", [](TSheet& s, int x) { return Note(s, x, -4, kGlyphCrossWholeHead, 0, 0); }},
      {"", [](TSheet& s, int x) { return Note(s, x, 5, kGlyphCrossHead, -1, 0); }},
      {"open", CircledCrossHead},
      {"ledger", [](TSheet& s, int x) { return Note(s, x, 7, kGlyphFilledHead, -1, 0); }},
      {"+10 up", [](TSheet& s, int x) { return Note(s, x, 10, kGlyphFilledHead, 1, 1); }},
      {"-10 down", [](TSheet& s, int x) { return Note(s, x, -10, kGlyphFilledHead, -1, 1); }},
      {"up 0", std::bind(Flagged, 1, 0, _1, _2)},
      {"1", std::bind(Flagged, 1, 1, _1, _2)},
      {"2", std::bind(Flagged, 1, 2, _1, _2)},
      {"3", std::bind(Flagged, 1, 3, _1, _2)},
      {"4", std::bind(Flagged, 1, 4, _1, _2)},
      {"down 0", std::bind(Flagged, -1, 0, _1, _2)},
      {"1", std::bind(Flagged, -1, 1, _1, _2)},
      {"2", std::bind(Flagged, -1, 2, _1, _2)},
      {"3", std::bind(Flagged, -1, 3, _1, _2)},
      {"4", std::bind(Flagged, -1, 4, _1, _2)},
      {"grace", [](TSheet& s, int x) { return Note(s, x, 2, kGlyphGraceHead, 1, 0, true); }},
      {"1", [](TSheet& s, int x) { return Note(s, x, 2, kGlyphGraceHead, 1, 1, true); }},
      {"2", [](TSheet& s, int x) { return Note(s, x, 2, kGlyphGraceHead, 1, 2, true); }},
      {"down", [](TSheet& s, int x) { return Note(s, x, -2, kGlyphGraceHead, -1, 1, true); }},
      {"beamed", [](TSheet& s, int x) { return Beamed(s, x, {2, 1}, 1, 2, true); }},
      {"rests", std::bind(Rest, kGlyphWholeRest, -2, _1, _2)},
      {"", std::bind(Rest, kGlyphHalfRest, 0, _1, _2)},
      {"", std::bind(Rest, kGlyphQuarterRest, 0, _1, _2)},
      {"", std::bind(Rest, kGlyphEighthRest, -1, _1, _2)},
      {"", std::bind(Rest, kGlyph16thRest, 1, _1, _2)},
      {"", std::bind(Rest, kGlyph32ndRest, 1, _1, _2)},
      {"", std::bind(Rest, kGlyph64thRest, 3, _1, _2)},
      {"dotted",
       [](TSheet& s, int x) {
         const int w = Note(s, x, 1, kGlyphFilledHead, 1, 0);
         // The dot is placed from the head's width, while the cell's width starts from what the
         // stem call returned.
         return w + Dot(s, x + s.N(), 1);
       }},
      {"",
       [](TSheet& s, int x) {
         const int w = Note(s, x, 0, kGlyphHalfHead, -1, 0);
         return w + Dot(s, x + s.N(), 0);
       }},
      {"",
       [](TSheet& s, int x) {
         const int w = s.F.DrawGlyph(kGlyphQuarterRest, x, 0);
         const int d = s.F.GlyphWidth(kGlyphDot);
         // A rest's dot follows the rest's own width with a smaller offset: a dot 4 wide after a
         // rest 9 wide, from x 0, lands at 11.
         s.F.DrawGlyph(kGlyphDot, static_cast<int>(0.35 * d + x + w + 1), 0);
         return w + 2 * d;
       }},
      {"stacc.", std::bind(Articulated, 0, _1, _2)},
      {"ten.", std::bind(Articulated, 1, _1, _2)},
      {"acc.", std::bind(Articulated, 2, _1, _2)},
      {"both", std::bind(Articulated, 3, _1, _2)},
      {"beams", [](TSheet& s, int x) { return Beamed(s, x, {2, 1, 0, -1}, 1, 1); }},
      {"", [](TSheet& s, int x) { return Beamed(s, x, {-2, -3}, -1, 2); }},
      {"", [](TSheet& s, int x) { return Beamed(s, x, {-1, -1, -1}, -1, 3); }},
      {"tuplet", std::bind(Tuplet, true, _1, _2)},
      {"", std::bind(Tuplet, false, _1, _2)},
      {"ties", std::bind(Tie, true, _1, _2)},
      {"", std::bind(Tie, false, _1, _2)},
      {"slurs", std::bind(Slur, true, _1, _2)},
      {"", std::bind(Slur, false, _1, _2)},
      {"bars 0", std::bind(BarLine, kBarSingle, _1, _2)},
      {"1", std::bind(BarLine, kBarDouble, _1, _2)},
      {"2", std::bind(BarLine, kBarSectionOpen, _1, _2)},
      {"3", std::bind(BarLine, kBarSectionClose, _1, _2)},
      {"4", std::bind(BarLine, kBarLocalRepeatOpen, _1, _2)},
      {"5", std::bind(BarLine, kBarLocalRepeatClose, _1, _2)},
      {"6", std::bind(BarLine, kBarMasterRepeatOpen, _1, _2)},
      {"7", std::bind(BarLine, kBarMasterRepeatClose, _1, _2)},
      {"9", std::bind(BarLine, kBarKindRepeatDots, _1, _2)},
      {"10", std::bind(BarLine, kBarKindDoubleSlash, _1, _2)},
      {"tempo", std::bind(Tempo, "Allegro", 2, 120, _1, _2)},
      {"", std::bind(Tempo, "", 1, 60, _1, _2)},
      {"", std::bind(Tempo, "", 4, 80, _1, _2)},
      {"numbers", std::bind(BarNumber, kBarNumberPlain, 5, _1, _2)},
      {"", std::bind(BarNumber, kBarNumberCircled, 10, _1, _2)},
      {"", std::bind(BarNumber, kBarNumberBoxed, 15, _1, _2)},
      {"flow", std::bind(Flow, 0, _1, _2)},
      {"", std::bind(Flow, 1, _1, _2)},
      {"", std::bind(Flow, 2, _1, _2)},
      {"segno", std::bind(Glyph, kGlyphSegno, -8, _1, _2)},
      {"coda", std::bind(Glyph, kGlyphCoda, -8, _1, _2)},
      {"ferm.",
       [](TSheet& s, int x) {
         const int w = Note(s, x, -1, kGlyphFilledHead, 1, 0);
         const int f = s.F.GlyphWidth(kGlyphFermata);
         // Centred over the head, so a fermata wider than the head starts left of x. Position -10
         // clears the stem, whose tip is at -8.
         s.F.DrawGlyph(kGlyphFermata, x + s.N() / 2 - f / 2, -10);
         return std::max(w, f);
       }},
      {"breath", std::bind(Glyph, kGlyphBreathMark, -5, _1, _2)},
      {"Ped.", std::bind(Glyph, kGlyphPedalDown, 10, _1, _2)},
      {"*", std::bind(Glyph, kGlyphPedalUp, 10, _1, _2)},
      {"28", std::bind(Glyph, kGlyphUnused28, -7, _1, _2)},
      {"36", std::bind(Glyph, kGlyphUnused36, -7, _1, _2)},
      {"38", std::bind(Glyph, kGlyphUnused38, -7, _1, _2)},
      {"text", std::bind(Text, kFontStaffItalic, 7, "cresc. p", _1, _2)},
      {"lyric",
       [](TSheet& s, int x) {
         const int w = Note(s, x, 1, kGlyphFilledHead, 1, 0);
         return std::max(w, Text(kFontStaffLyric, 11, "la-", s, x));
       }},
      {"dotted line",
       [](TSheet& s, int x) {
         s.F.DrawDottedLine(-7, x, x + 4 * s.S());
         return 4 * s.S();
       }},
  };
  return cells;
}

// Two staffs joined by a brace (a grand staff) and two joined by a bracket, with clefs, a
// time signature, a few notes and bar lines through both.
int DrawJoinedStaffs(TSheet& s, int left, int right, int top) {
  // Returns the height used: 7 spaces above the upper middle line, 10 between the two middle lines
  // and 9 below, 26 in all, or 208 pixels at space 8.
  TMusicFonts& f = s.F;
  const int space = s.S();
  const int upper = top + kOriginSpaces * space;
  const int lower = upper + 10 * space;
  // Converts the distance to half spaces: at space 8 it is 96 / 4 = 24, the lower staff's bottom
  // line at 4 plus the 20 positions between the staffs. The space must be at least 2, or the
  // divisor is zero.
  const int through = (lower + 2 * space - upper) / (space / 2);  // lower bottom line, from upper
  const int half = (left + right) / 2;

  auto pair = [&](int x1, int x2, bool brace) {
    // Bar lines through both staffs are drawn while the origin is the upper staff's, because
    // through counts from there. They must come before the switch to the lower origin.
    f.StaffOrigin = upper;
    f.DrawStaffLines(x1, x2, false);
    if (brace) {
      f.DrawBrace(x1, upper - 2 * space, lower + 2 * space);
      // The brace's point is expected two spaces left of the staffs, halfway between them.
      const int tip = x1 - 2 * space;
      const int middle = (upper + lower) / 2;
      s.Probe("brace tip", tip - 1, middle - space, tip + space / 2, middle + space, true);
      f.DrawBarLine(x1, kBarSingle, -4, through);
    } else {
      f.DrawBarLine(x1, kBarSectionOpen, -4, through);
      f.DrawBracketEnd(x1, true);
    }
    int x = x1 + 2 * space;
    x += f.DrawClef(x, 0, 0) + space;
    f.DrawTimeSig(0, 3, 4, x);
    const int sig = f.TimeSigWidth(0, 3, 4) + space * 3 / 2;
    Note(s, x + sig, 1, kGlyphHalfHead, 1, 0);
    Note(s, x + sig + 3 * s.N(), -3, kGlyphFilledHead, -1, 1);
    f.DrawBarLine(x2 - f.BarLineWidth(kBarSectionClose), kBarSectionClose, -4, through);

    // From here positions refer to the lower staff. The x found after the treble clef is kept, so
    // time signatures and notes line up in both staffs whatever the bass clef's width.
    f.StaffOrigin = lower;
    f.DrawStaffLines(x1, x2, false);
    if (!brace) f.DrawBracketEnd(x1, false);
    f.DrawClef(x1 + 2 * space, 1, 0);
    f.DrawTimeSig(0, 3, 4, x);
    Note(s, x + sig, -1, kGlyphWholeHead, 0, 0);
    Note(s, x + sig + 3 * s.N(), 5, kGlyphFilledHead, 1, 2);
  };
  // Three spaces of indent leave room for the brace, which reaches two spaces left of its staffs.
  pair(left + 3 * space, half - 2 * space, true);
  pair(half + 2 * space, right, false);
  return lower + (kRowSpaces - kOriginSpaces) * space - top;
}

// In pixels, on all sides of the sheet, and the same for each staff space.
constexpr int kMargin = 24;

}  // namespace

TContactSheet::TContactSheet(std::vector<int> spaces, int width)
    : Spaces(std::move(spaces)), SheetWidth(width) {
  // Run reads the spaces and the width, so this has to follow their initialisation.
  SheetHeight = Run(nullptr);
}

void TContactSheet::Draw(TDrawContext& draw) {
  // Without this a second Draw would add its probes to those of the first.
  Probes.clear();
  Run(&draw);
}

// Walks the whole sheet and returns the height it needs. With a null draw context it only
// measures, but y must advance exactly as when drawing, or the height would not fit.
int TContactSheet::Run(TDrawContext* draw) {
  TMusicFontsData fontsData;
  TStaffColorHandles colors;
  int y = kMargin;
  for (int space : Spaces) {
    TMusicFonts fonts(fontsData, space, colors);
    if (draw)
      fonts.BeginDrawing(*draw);
    else
      fonts.AcquireMeasureDC();
    // Cells draw and probe through this sheet, and without a draw context it drops their probes.
    TSheet sheet{fonts, draw ? &Probes : nullptr};
    const int s = fonts.Space;

    const std::string title = "staff space " + std::to_string(s);
    fonts.StaffOrigin = y + fonts.TextWidth(kFontTitle, "M");
    fonts.DrawStaffText(kFontTitle, kMargin, 0, title);
    y += 2 * fonts.TextWidth(kFontTitle, "M");

    const int left = kMargin;
    const int right = SheetWidth - kMargin;
    const int gap = std::max(2 * s, 8);
    int x = right;  // forces the first row
    auto newRow = [&](bool first) {
      // The first row starts where the title left y; later rows first step over the one before.
      if (!first) y += kRowSpaces * s;
      fonts.StaffOrigin = y + kOriginSpaces * s;
      fonts.DrawStaffLines(left, right, false);
      const int lw = fonts.LineWeight;
      // Even positions from -4 to 4 are the five lines; k + 1 gives the gaps between them and the
      // strip just under the staff. The boxes end one space into the row and the cells begin after
      // two, so no exhibit touches them.
      for (int k = -4; k <= 4; k += 2) {
        const int ly = fonts.PositionY(k) - lw / 2;
        sheet.Probe("staff line " + std::to_string(k), left + 2, ly, left + s, ly + lw, true);
        sheet.Probe("staff space " + std::to_string(k + 1), left + 2, fonts.PositionY(k + 1) - 1,
                    left + s, fonts.PositionY(k + 1) + 1, false);
      }
      x = left + 2 * s;
    };
    bool first = true;
    for (const TCell& cell : Cells()) {
      // Measure without drawing, then draw where the cell fits.
      TDrawContext* saved = fonts.DrawDC;
      // The fonts must still return widths with no context set. The saved one is put back before
      // anything is drawn for real.
      fonts.DrawDC = nullptr;
      TSheet measuring{fonts, nullptr};
      const int width = std::max(cell.Draw(measuring, 0), fonts.TextWidth(kFontLabel, cell.Label));
      fonts.DrawDC = saved;
      // Wraps at most once per cell, so one wider than a whole row is still placed, at the start
      // of its own row.
      if (x + width > right - s) {
        newRow(first);
        first = false;
      }
      if (draw) {
        cell.Draw(sheet, x);
        fonts.DrawStaffText(kFontLabel, x, kLabelPos, cell.Label);
      }
      x += width + gap;
    }
    // Steps over the last row, which newRow leaves uncounted because it advances only when another
    // row follows.
    y += kRowSpaces * s;
    y += DrawJoinedStaffs(sheet, left, right, y);
    if (draw)
      fonts.EndDrawing();
    else
      fonts.ReleaseMeasureDC();
  }
  return y + kMargin;
}

}  // namespace ql
