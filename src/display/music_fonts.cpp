/*
 * Turns staff positions and notation values into glyphs, lines, arcs and text on a drawing
 * context, and measures the same marks for layout. SetStaffSpace derives the fonts, line weight
 * and glyph widths from one staff space in pixels, and the other methods build on those figures.
 * Between BeginDrawing and EndDrawing the marks go to the supplied context; without one no ink
 * appears, but glyph, clef and stem calls still return widths. Vertical places are mostly
 * positions, half a space each, counted downward from the middle line at StaffOrigin. Width
 * queries share one reference-counted measuring context, created on demand when none is at hand.
 */
#include "display/music_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "notation/bar_line.h"
#include "notation/signatures.h"

namespace ql {

// Indexed by the glyph constants, so the characters must stay in the order of those constants. A
// change to one without the other makes DrawGlyph draw, and SetStaffSpace measure, the wrong sign.
const char kGlyphChars[kGlyphCount + 1] = "\0abcijkfdetszlmnopqrHGFJuvxwKyIDEghABCLMNOPQRSTU";
static_assert(sizeof(kGlyphChars) == kGlyphCount + 1);

namespace {

constexpr int kDefaultStaffSize = 16;

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The elements of a bar line, left to right: thin and thick strokes and the repeat dots.
enum TBarElement { kThin, kThick, kDots };

// The staff size that the score's point sizes refer to; a damaged table without one gets
// the default rather than a division by zero.
int EffectiveStaffSize(const TMusicFontsData& data) {
  return data.StaffSize > 0 ? data.StaffSize : kDefaultStaffSize;
}

// The stored name fills a fixed array and may lack a terminator, so the read is bounded by the
// size of the array.
std::string FaceOf(const TFontRecord& record) {
  return std::string(record.FaceName, strnlen(record.FaceName, sizeof record.FaceName));
}

}  // namespace

// Gives a width query a measuring context when no pass or paint has supplied one.
class TMusicFonts::TMeasureScope {
 public:
  // Acquired records whether a context was absent on entry. Only then does the destructor release,
  // so a scope inside a paint or a longer measuring pass leaves the context of that pass alone.
  explicit TMeasureScope(TMusicFonts& fonts) : Fonts(fonts), Acquired(!fonts.MeasureDC) {
    if (Acquired) Fonts.AcquireMeasureDC();
  }
  TMeasureScope(const TMeasureScope&) = delete;
  TMeasureScope& operator=(const TMeasureScope&) = delete;
  ~TMeasureScope() {
    if (Acquired) Fonts.ReleaseMeasureDC();
  }

 private:
  TMusicFonts& Fonts;
  bool Acquired;
};

// The font table and the colours are kept by pointer, so both must outlive this object. A later
// change to the table reaches the derived fonts only through another SetStaffSpace.
TMusicFonts::TMusicFonts(const TMusicFontsData& fontsData, int space,
                         const TStaffColorHandles& colors)
    : FontsData(&fontsData), Colors(&colors) {
  SetStaffSpace(space);
}

TMusicFonts::~TMusicFonts() = default;

void TMusicFonts::SetStaffSpace(int space) {
  Space = std::clamp(space, TMusicFonts::kMinSpace, TMusicFonts::kMaxSpace);
  // An even space makes half a space, the step between two positions, a whole number of pixels.
  if (Space % 2) ++Space;

  const int staffSize = EffectiveStaffSize(*FontsData);
  for (int i = 0; i < kFontCount; ++i) {
    const TFontRecord& record = FontsData->Fonts[i];
    TFontDesc& font = TextFonts[i];
    font = TFontDesc{};
    font.Face = FaceOf(record);
    font.Weight = (record.Style & kFontBold) ? 700 : 400;
    font.Italic = (record.Style & kFontItalic) != 0;
    font.CharSet = record.CharSet;
    // Point sizes are relative to a staff of four spaces: 12 points at staff size 16 and a space
    // of 8 pixels give 12 * 32 / 16 = 24. The minus sign asks for character height rather than
    // cell height, as in Windows font descriptions.
    font.Height = -MulDiv(std::abs(record.PointSize), 4 * Space, staffSize);
  }
  MusicFont = TFontDesc{};
  MusicFont.Face = kMusicFontFace;
  MusicFont.Height = -5 * Space;
  MusicFont.OutlineOnly = true;

  // Integer division steps the weight up every 12 pixels: a space of 8 gives 1, 12 gives 2 and 36
  // gives 4.
  LineWeight = Space / 12 + 1;
  // Counted in staff positions, eight to a staff height, and so independent of Space: 10 points at
  // staff size 16 make 5 positions.
  LyricLineHeight = MulDiv(FontsData->Fonts[kFontStaffLyric].PointSize, 8, staffSize);

  // Widths are taken once per size from a context of its own, so GlyphWidth and DrawGlyph can
  // answer later with no context present.
  std::unique_ptr<TDrawContext> screen = DrawDevice().CreateMeasureContext();
  screen->SelectFont(MusicFont);
  for (int i = 0; i < kGlyphCount; ++i)
    GlyphWidths[i] = screen->CharBlackBoxWidth(static_cast<unsigned char>(kGlyphChars[i]));
  AccidentalColumn = GlyphWidths[kGlyphDoubleSharp] * 5 / 4;
}

void TMusicFonts::AcquireMeasureDC() {
  // Only the first holder creates a context, and not when one is already supplied. Each call needs
  // a matching ReleaseMeasureDC.
  if (MeasureRefCount++ == 0 && !MeasureDC) {
    OwnedMeasure = DrawDevice().CreateMeasureContext();
    MeasureDC = OwnedMeasure.get();
  }
}

void TMusicFonts::ReleaseMeasureDC() {
  // An unbalanced release (or one after EndDrawing cleared the count) changes nothing.
  if (MeasureRefCount <= 0) return;
  if (--MeasureRefCount == 0 && OwnedMeasure) {
    // During a paint MeasureDC can point to the painter's context while an older owned one still
    // exists; only a pointer to the owned one may be cleared with it.
    if (MeasureDC == OwnedMeasure.get()) MeasureDC = nullptr;
    OwnedMeasure.reset();
  }
}

void TMusicFonts::BeginDrawing(TDrawContext& draw, TDrawContext& measure) {
  Painting = true;
  // The paint counts as a holder, so acquire and release pairs nested in it neither create a
  // context nor bring the count to zero.
  ++MeasureRefCount;
  DrawDC = &draw;
  MeasureDC = &measure;
  // Must follow the assignment of DrawDC, since SelectColor touches the pen and text colour only
  // when there is a drawing context.
  SelectColor(kColorPrinterDefault);
}

// Drops every outstanding hold at once. A width query after this gets a temporary context through
// TMeasureScope.
void TMusicFonts::EndDrawing() {
  Painting = false;
  MeasureRefCount = 0;
  DrawDC = nullptr;
  MeasureDC = nullptr;
  OwnedMeasure.reset();
}

void TMusicFonts::SelectColor(int index) {
  if (index < 0 || index >= kStaffColorCount) index = kColorPrinterDefault;
  // Remembered even without a drawing context, because the methods that switch pens for a moment
  // restore the pen of CurrentColor afterwards.
  CurrentColor = index;
  if (!DrawDC) return;
  DrawDC->SetTextColor(Colors->Colors[index]);
  DrawDC->SelectPen(Colors->Pens[index]);
}

int TMusicFonts::GlyphWidth(int glyph) const {
  if (glyph < 0 || glyph >= kGlyphCount) return 0;
  return GlyphWidths[glyph];
}

// Pixels added to the baseline's y in DrawGlyph: positive values move the sign down, negative ones
// up. At a space of 12 a dot rises by 3 and a flag of an upward stem drops by 24.
int TMusicFonts::GlyphAdjustment(int glyph) const {
  switch (glyph) {
    case kGlyphFlagUp:
      return 2 * Space;
    case kGlyphDot:
    case kGlyphAccent:
    case kGlyphUnused36:
    case kGlyphTenuto:
      return -(Space / 4);
    case kGlyphWholeRest:
      return LineWeight / 3 + 1;
    case kGlyphSmallEighth:
    case kGlyphSmallQuarter:
    case kGlyphSmallHalf:
      return 2 * Space / 3;
    case kGlyphSegno:
    case kGlyphGraceFlagUp:
      return Space;
    default:
      return 0;
  }
}

// Needs a drawing context; callers check DrawDC first. The measuring context gets the same font so
// that the two agree.
void TMusicFonts::SelectMusicFont() {
  DrawDC->SelectFont(MusicFont);
  if (MeasureDC && MeasureDC != DrawDC) MeasureDC->SelectFont(MusicFont);
}

void TMusicFonts::SelectTextFont(int font) {
  DrawDC->SelectFont(TextFonts[font]);
  if (MeasureDC && MeasureDC != DrawDC) MeasureDC->SelectFont(TextFonts[font]);
}

// Leaves its font selected in the measuring context. Where that is also the drawing context, this
// replaces the drawing font, so callers measure first and select the font for output afterwards.
// Empty text, or no context, gives a zero size.
TSize TMusicFonts::MeasureText(const TFontDesc& font, std::string_view text) {
  if (text.empty()) return {};
  TMeasureScope scope(*this);
  if (!MeasureDC) return {};
  MeasureDC->SelectFont(font);
  return MeasureDC->TextExtent(text);
}

// Returns the width whether or not it draws, so callers can use it to advance x. Glyph numbers
// outside the table, and kGlyphNone, draw nothing and count as zero wide.
int TMusicFonts::DrawGlyph(int glyph, int x, int pos) {
  if (glyph <= kGlyphNone || glyph >= kGlyphCount) return 0;
  if (DrawDC) {
    SelectMusicFont();
    DrawDC->SetTextAlign(TTextAlign::LeftBaseline);
    const char c = kGlyphChars[glyph];
    DrawDC->TextOut(x, PositionY(pos) + GlyphAdjustment(glyph), std::string_view(&c, 1));
  }
  return GlyphWidths[glyph];
}

int TMusicFonts::DrawClef(int x, int kind, int octaveShift) {
  struct Clef {
    int Glyph, Pos, Up, Down;
  };
  // Rows are indexed by clef kind and must keep that order. Up and Down are the positions of the
  // small 8 for octave shifts 1 and 2; other shifts draw no 8. The third and fourth rows share a
  // glyph and differ in the line they stand on.
  static const Clef clefs[] = {
      {kGlyphTrebleClef, 4, -8, 9}, {kGlyphBassClef, 4, -6, 4},      {kGlyphCClef, 4, -6, 6},
      {kGlyphCClef, 2, -8, 4},      {kGlyphPercussionClef, 0, 0, 0},
  };
  if (kind < 0 || kind > kClefKindPercussion) return 0;
  const Clef& clef = clefs[kind];
  const int width = DrawGlyph(clef.Glyph, x, clef.Pos);
  if (octaveShift == 1 || octaveShift == 2)
    DrawGlyph(kGlyphOctave8, x + width / 2, octaveShift == 1 ? clef.Up : clef.Down);
  return width;
}

int TMusicFonts::TimeSigWidth(int style, int beats, int beatValue) {
  if (style == kSignatureCommonTime || style == kSignatureAllaBreve)
    return GlyphWidths[kGlyphCommonTime];
  const int top = MeasureText(MusicFont, std::to_string(beats)).Width;
  const int bottom = MeasureText(MusicFont, std::to_string(beatValue)).Width;
  return std::max(top, bottom);
}

void TMusicFonts::DrawTimeSig(int style, int beats, int beatValue, int x) {
  if (style == kSignatureCommonTime || style == kSignatureAllaBreve) {
    DrawGlyph(style == kSignatureCommonTime ? kGlyphCommonTime : kGlyphCutTime, x, 2);
    return;
  }
  if (!DrawDC) return;
  const std::string top = std::to_string(beats);
  const std::string bottom = std::to_string(beatValue);
  const int topWidth = MeasureText(MusicFont, top).Width;
  const int bottomWidth = MeasureText(MusicFont, bottom).Width;
  // Only the narrower number is moved. With 12 above at 20 pixels and 8 below at 10, narrower is
  // 10, so the top starts at x and the bottom at x + 5.
  const int narrower = std::min(topWidth, bottomWidth);
  SelectMusicFont();
  DrawDC->SetTextAlign(TTextAlign::LeftBaseline);
  // The upper number has its baseline on the middle line, the lower one on the bottom line.
  DrawDC->TextOut(x + (bottomWidth - narrower) / 2, StaffOrigin, top);
  DrawDC->TextOut(x + (topWidth - narrower) / 2, StaffOrigin + 2 * Space, bottom);
}

void TMusicFonts::DrawLedgerLines(int x, int pos, int length) {
  if (std::abs(pos) < 6) return;
  const int s = Sign(pos);
  // The first ledger line lies three spaces from the middle, at position 6, and each further two
  // positions add one. Position 9 gives (9 - 6) / 2 + 1 = 2 lines; positions from -5 to 5 need
  // none.
  const int count = (std::abs(pos) - 6) / 2 + 1;
  for (int i = 0; i < count; ++i) {
    const int y = StaffOrigin + s * (3 * Space + i * Space);
    DrawLine(x, y, x + length, y);
  }
}

// On input, stemEnd may carry an end chosen by the caller; a value equal to pos means none was
// chosen. On return it holds the end actually drawn. The result is the width of head and flags
// together.
int TMusicFonts::DrawStemUp(int x, int pos, bool grace, int flags, int* stemEnd) {
  const int head = grace ? kGlyphGraceHead : kGlyphFilledHead;
  const int flag = grace ? kGlyphGraceFlagUp : kGlyphFlagUp;
  const int spacing = grace ? 1 : 2;
  flags = std::max(flags, 0);
  // Lengths are in positions: three and a half spaces for a normal note, plus room for each flag
  // after the first. A note at 2 with three flags gets 7 + 2 * 2 = 11 and ends at -9.
  int length = (grace ? 4 : 7) + (flags ? (flags - 1) * spacing : 0);
  int end = pos - length;
  if (end > 0) {  // a stem never ends below the middle line
    end = 0;
    // The length grows with the stretched stem: a plain note at 10 would end at 3, so it ends at 0
    // with length 10.
    length = pos;
  }
  if (stemEnd && *stemEnd != pos) {
    end = *stemEnd;
    // A chosen end that leaves too little room for the flags gives way to the needed length; a
    // stem without flags keeps the chosen end.
    if (pos - end < length && flags) end = pos - length;
  }
  int stemX = x + GlyphWidths[head] - 1;
  // DrawLine centres its strokes on x, so a thick stem is moved into the head. At weight 4 its
  // last column falls on the head's last pixel.
  if (LineWeight > 3) stemX -= (LineWeight - 2) / 2;
  DrawVLine(stemX, PositionY(pos), PositionY(end));
  for (int k = flags; k >= 1; --k) DrawGlyph(flag, stemX, end + (k - 1) * spacing);
  if (stemEnd) *stemEnd = end;
  return GlyphWidths[head] + (flags ? GlyphWidths[flag] - 1 : 0);
}

// Mirror of DrawStemUp, with the same use of stemEnd: the stem leaves the left side of the head
// and grows toward larger positions.
int TMusicFonts::DrawStemDown(int x, int pos, bool grace, int flags, int* stemEnd) {
  const int head = grace ? kGlyphGraceHead : kGlyphFilledHead;
  const int flag = grace ? kGlyphGraceFlagDown : kGlyphFlagDown;
  const int spacing = grace ? 1 : 2;
  flags = std::max(flags, 0);
  const int length = (grace ? 4 : 7) + (flags ? (flags - 1) * spacing : 0);
  int end = pos + length;
  if (end < 0) end = 0;  // nor above it
  if (stemEnd && *stemEnd != pos) {
    end = *stemEnd;
    if (end - pos < length && flags) end = pos + length;
  }
  int stemX = x;
  if (LineWeight >= 4) stemX += (LineWeight - 2) / 2;
  DrawVLine(stemX, PositionY(pos), PositionY(end));
  for (int k = flags; k >= 1; --k) DrawGlyph(flag, stemX, end - (k - 1) * spacing);
  if (stemEnd) *stemEnd = end;
  // The flag starts at the left side, under the head, so the two widths overlap and the larger one
  // counts. For an upward stem they add up.
  return std::max(GlyphWidths[head], flags ? GlyphWidths[flag] : 0);
}

void TMusicFonts::DrawVLine(int x, int y1, int y2) {
  DrawLine(x, y1, x, y2);
}

void TMusicFonts::DrawLine(int x1, int y1, int x2, int y2) {
  if (!DrawDC) return;
  // Thickness comes from parallel lines spread around the given one, sideways for a vertical line
  // and vertically otherwise. Weight 3 uses offsets -1, 0 and 1.
  const int shift = LineWeight / 2;
  for (int i = 0; i < LineWeight; ++i) {
    if (x1 == x2)
      DrawDC->Line(x1 - shift + i, y1, x2 - shift + i, y2);
    else
      DrawDC->Line(x1, y1 - shift + i, x2, y2 - shift + i);
  }
}

void TMusicFonts::DrawThinLine(int x1, int y1, int x2, int y2) {
  if (DrawDC) DrawDC->Line(x1, y1, x2, y2);
}

void TMusicFonts::DrawBeams(int x1, int y1, int x2, int y2, int stemDirection, bool grace,
                            int count) {
  if (!DrawDC) return;
  int thickness = Space / 2;
  int pitch = Space;
  if (grace) {
    pitch = Space / 2;
    thickness = Space <= 3 ? 1 : Space / 4;
  }
  const int s = stemDirection > 0 ? 1 : -1;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < thickness; ++j) {
      // Each beam lies wholly on one side of the given line, starting one pixel off it. At a space
      // of 8 the first beam covers offsets 1 to 4 and the second 9 to 12; grace beams cover 1 to 2
      // and 5 to 6.
      const int f = s * (thickness + pitch * i - j);
      DrawDC->Line(x1, y1 + f, x2, y2 + f);
    }
  }
}

void TMusicFonts::DrawTupletMark(int direction, int x1, int y1, int x2, int y2, bool bracket) {
  if (!DrawDC) return;
  const TSize size = MeasureText(TextFonts[kFontStaffItalic], "3");
  const int x = (x1 + x2) / 2 - size.Width / 2;
  const int y = (y1 + y2) / 2 - size.Height / 2;
  DrawTopLeftText(kFontStaffItalic, x, y, "3");
  if (!bracket) return;
  // The bracket stops half a space short of the numeral on both sides, and its two parts follow
  // one slope so that they still line up across the gap.
  const int xl = x - Space / 2;
  const int xr = x + size.Width + Space / 2;
  // A bracket with no run has no slope; it is drawn level.
  const double slope = x2 != x1 ? static_cast<double>(y2 - y1) / (x2 - x1) : 0.0;
  DrawLine(x1, y1, xl, y1 + static_cast<int>((xl - x1) * slope));
  DrawLine(xr, y1 + static_cast<int>((xr - x1) * slope), x2, y2);
  const int hook = direction * Space / 2;
  DrawLine(x1, y1, x1, y1 + hook);
  DrawLine(x2, y2, x2, y2 + hook);
}

int TMusicFonts::SlurArcHeight(int x1, int x2) const {
  const int head = GlyphWidths[kGlyphFilledHead];
  // Without a measured head (no music font) every slur counts as short.
  const int n = head > 0 ? (x2 - x1) / head : 0;
  if (n <= 4) return Space;
  if (n <= 9) return Space * 4 / 3;
  if (n <= 14) return Space * 3 / 2;
  return MaxSlurArcHeight();
}

void TMusicFonts::DrawSlurArc(int direction, int x1, int y1, int x2, int y2) {
  if (!DrawDC) return;
  const int h = SlurArcHeight(x1, x2);
  // The arc is drawn level even when its ends differ in height. It takes the y of the end lying
  // further toward the arc's side: the lower end for an arc below, the higher for one above.
  const int yc = direction <= 0 ? std::max(y1, y2) : std::min(y1, y2);
  for (int i = 0; i < 2 * LineWeight; ++i) {
    // Only the height of the box grows from pass to pass, so the strokes meet at the ends and the
    // arc is thickest in the middle. Exchanging start and end point selects the other half of the
    // ellipse.
    const TRect box{x1, yc - h - i, x2, yc + h + i};
    if (direction <= 0)
      DrawDC->Arc(box, {x1, yc}, {x2, yc});
    else
      DrawDC->Arc(box, {x2, yc}, {x1, yc});
  }
}

void TMusicFonts::DrawTieArc(int pos, bool below, int x1, int x2, bool flatter) {
  if (!DrawDC) return;
  const int c = below ? -1 : 1;
  const int yc = PositionY(pos) - c * Space / 4;
  // The ends are put in order because the start and end points decide which half is drawn;
  // reversed ends would turn the tie over.
  const int xa = std::min(x1, x2);
  const int xb = std::max(x1, x2);
  const int head = GlyphWidths[kGlyphFilledHead];
  int h = head > 0 && (xb - xa) / head > 4 ? Space * 4 / 3 : Space;
  // A short tie stays flat: never higher than a third of its length (a third of a space at
  // the least), so that a tie between close notes is no tall loop.
  h = std::min(h, std::max(Space / 3, (xb - xa) / 3));
  for (int i = 0; i < 2 * LineWeight; ++i) {
    const int f = h + i - (flatter ? 1 : 0);
    const TRect box{xa, yc - f, xb, yc + f};
    if (below)
      DrawDC->Arc(box, {xa, yc}, {xb, yc});
    else
      DrawDC->Arc(box, {xb, yc}, {xa, yc});
  }
}

void TMusicFonts::DrawStaffLines(int x1, int x2, bool ends) {
  for (int k = -2; k <= 2; ++k) DrawLine(x1, StaffOrigin + k * Space, x2, StaffOrigin + k * Space);
  if (ends) {
    DrawVLine(x1, StaffOrigin - 2 * Space, StaffOrigin + 2 * Space);
    DrawVLine(x2, StaffOrigin - 2 * Space, StaffOrigin + 2 * Space);
  }
}

// Fills columns from x rightward, unlike DrawLine, which centres on x. The adding up of widths in
// DrawBarLine relies on this.
void TMusicFonts::DrawBar(int width, int x, int y1, int y2) {
  if (!DrawDC) return;
  for (int i = 0; i < width; ++i) DrawDC->Line(x + i, y1, x + i, y2);
}

// Must agree with what DrawBarLine draws: the strokes of the kind plus a gap of 2 * w between
// neighbours. A local repeat has two thin strokes, dots and two gaps, which makes dots + 6 * w. An
// unknown kind counts as one thin line here, though DrawBarLine draws nothing for it.
int TMusicFonts::BarLineWidth(int kind) const {
  const int w = LineWeight;
  const int thick = Space * 2 / 3;
  const int dots = GlyphWidths[kGlyphRepeatDots];
  switch (kind) {
    case kBarSingle:
      return w;
    case kBarDouble:
      return 4 * w;
    case kBarSectionOpen:
    case kBarSectionClose:
      return thick + 3 * w;
    case kBarLocalRepeatOpen:
    case kBarLocalRepeatClose:
      return dots + 6 * w;
    case kBarMasterRepeatOpen:
    case kBarMasterRepeatClose:
      return dots + thick + 5 * w;
    case kBarKindRepeatDots:
      return 2 * w + dots;
    case kBarKindDoubleSlash:
      return 2 * Space;
    default:
      return w;
  }
}

// The dots ignore y1, y2 and w: they stand around the middle line however far the bar runs.
void TMusicFonts::DrawStroke(int kind, int x, int y1, int y2, int w) {
  if (kind == kDots)
    DrawGlyph(kGlyphRepeatDots, x, 0);
  else
    DrawBar(w, x, y1, y2);
}

void TMusicFonts::DrawBarLine(int x, int kind, int top, int bottom) {
  if (!DrawDC) return;
  const int w = LineWeight;
  const int y1 = PositionY(top);
  const int y2 = PositionY(bottom);
  if (kind == kBarKindDoubleSlash) {
    const int half = Space / 2;
    // Two parallel slanted strokes centred on the middle line, with the upright bar through their
    // midpoint.
    DrawLine(x, StaffOrigin + half, x + 2 * Space, StaffOrigin - Space);
    DrawLine(x, StaffOrigin + Space, x + 2 * Space, StaffOrigin - half);
    DrawBar(w, x + Space, y1, y2);
    return;
  }
  static const int kNone = -1;
  struct Layout {
    int Kind;
    int Elements[3];
  };
  static const Layout layouts[] = {
      {kBarSingle, {kThin, kNone, kNone}},
      {kBarDouble, {kThin, kThin, kNone}},
      {kBarSectionOpen, {kThick, kThin, kNone}},
      {kBarSectionClose, {kThin, kThick, kNone}},
      {kBarLocalRepeatOpen, {kThin, kThin, kDots}},
      {kBarLocalRepeatClose, {kDots, kThin, kThin}},
      {kBarMasterRepeatOpen, {kThick, kThin, kDots}},
      {kBarMasterRepeatClose, {kDots, kThin, kThick}},
      {kBarKindRepeatDots, {kNone, kDots, kNone}},  // the leading gap, then the dots
  };
  const auto layout = std::find_if(std::begin(layouts), std::end(layouts),
                                   [kind](const Layout& l) { return l.Kind == kind; });
  if (layout == std::end(layouts)) return;
  // Indexed by TBarElement, so the order must match that enumeration.
  const int widths[] = {w, Space * 2 / 3, GlyphWidths[kGlyphRepeatDots]};
  int at = x;
  bool first = true;
  for (int element : layout->Elements) {
    if (!first) at += 2 * w;  // every gap, including the one that opens kind 9
    first = false;
    if (element == kNone) continue;
    DrawStroke(element, at, y1, y2, widths[element]);
    at += widths[element];
  }
}

// A framed number is measured with a space on each side, the same text DrawBarNumber draws; the
// two must keep building it alike or the reserved width will not fit the frame.
int TMusicFonts::BarNumberWidth(int style, int number) {
  const std::string text = (style == kBarNumberCircled || style == kBarNumberBoxed)
                               ? " " + std::to_string(number) + " "
                               : std::to_string(number);
  return MeasureText(TextFonts[kFontStaffBold], text).Width;
}

void TMusicFonts::DrawBarNumber(int x, int pos, int style, int number) {
  if (!DrawDC) return;
  const bool framed = style == kBarNumberCircled || style == kBarNumberBoxed;
  const std::string text = framed ? " " + std::to_string(number) + " " : std::to_string(number);
  const TSize size = MeasureText(TextFonts[kFontStaffBold], text);
  const int y = PositionY(pos);
  // Here x is the middle of the number, not its left edge, and pos its vertical middle.
  DrawTopLeftText(kFontStaffBold, x - size.Width / 2, y - size.Height / 2, text);
  if (!framed) return;
  DrawDC->SelectPen(TPenDesc{Colors->Colors[CurrentColor], LineWeight, false});
  const int halfWidth = size.Width / 2;
  if (style == kBarNumberBoxed) {
    const int halfHeight = Space / 3 + size.Height / 2;
    DrawDC->Rectangle({x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight});
  } else {
    // The radius is half the padded text width, so more digits make a larger circle.
    DrawDC->Ellipse({x - halfWidth, y - halfWidth, x + halfWidth, y + halfWidth});
  }
  DrawDC->SelectPen(Colors->Pens[CurrentColor]);
}

namespace {

struct TTempoParts {
  std::string Text;  // "%s (", or empty
  int Glyph;
  std::string Equation;
};

// The base value packs a note and a dot: base / 2 picks one of three consecutive small-note glyphs
// and an odd base adds the dot. "Allegro", 3 and 120 give "Allegro (", the second glyph and
// ".=120)". Values outside 0 to 5 are brought to the nearest end.
TTempoParts TempoParts(std::string_view text, int base, int bpm) {
  base = std::clamp(base, 0, 5);
  TTempoParts parts;
  if (!text.empty()) parts.Text = std::string(text) + " (";
  parts.Glyph = kGlyphSmallEighth + base / 2;
  parts.Equation =
      std::string(base % 2 ? "." : " ") + "=" + std::to_string(bpm) + (text.empty() ? "" : ")");
  return parts;
}

}  // namespace

int TMusicFonts::TempoWidth(std::string_view text, int base, int bpm) {
  const TTempoParts parts = TempoParts(text, base, bpm);
  const TFontDesc& font = TextFonts[kFontStaffBold];
  const int glyphAndEquation = GlyphWidth(parts.Glyph) + MeasureText(font, parts.Equation).Width;
  if (parts.Text.empty()) return glyphAndEquation;
  // The closing parenthesis counts twice; this is the width spacing has always used.
  return MeasureText(font, parts.Text).Width + MeasureText(font, ")").Width + glyphAndEquation;
}

void TMusicFonts::DrawTempo(std::string_view text, int base, int bpm, int x, int pos) {
  if (!DrawDC) return;
  const TTempoParts parts = TempoParts(text, base, bpm);
  if (!parts.Text.empty()) {
    DrawStaffText(kFontStaffBold, x, pos, parts.Text);
    // Each part starts where the one before it ended, so the parts have to be drawn from left to
    // right.
    x += TextWidth(kFontStaffBold, parts.Text);
  }
  x += DrawGlyph(parts.Glyph, x, pos);
  DrawStaffText(kFontStaffBold, x, pos, parts.Equation);
}

void TMusicFonts::DrawBrace(int x, int y1, int y2) {
  if (!DrawDC) return;
  const int s = Space;
  const int d = 2 * s;
  const int f = s * 5 / 4;
  const int h = 4 * s;
  const int ym = (y1 + y2) / 2;
  const int x0 = x - 2 * s;
  // Each pass repeats the outline with slightly changed curves to build up thickness: at a space
  // of 10, d is 20 and there are five passes. Two curves meet in the tip at x0 and ym, two form
  // the ends, and straight lines join them. Those lines have room only if the span exceeds 4 * d,
  // eight spaces.
  for (int i = 0; i <= d / 5; ++i) {
    const int e = x0 + i;
    const int xm = x0 + f;
    const int g = xm - i;
    DrawDC->Arc({e - f, ym, g, ym + h}, {g, ym + d}, {x0, ym});
    DrawDC->Arc({e - f, ym - h - 1, g, ym}, {x0, ym}, {g, ym - d - 1});
    DrawDC->Arc({e, y1, x0 + 2 * f - 2 * i, y1 + h}, {xm, y1}, {e, y1 + d});
    DrawDC->Arc({e, y2 - h, x0 + 2 * f - 2 * i, y2}, {e, y2 - d}, {xm, y2});
    DrawDC->Line(e, y1 + d, xm + i - d / 5, ym - d + 1);
    DrawDC->Line(e, y2 - d, xm + i - d / 5, ym + d);
  }
}

void TMusicFonts::DrawBracketEnd(int x, bool top) {
  if (!DrawDC) return;
  const int s = Space;
  const int g = s * 4 / 3;
  const int yl = PositionY(top ? -4 : 4);
  // Each pass draws a quarter arc from the outer staff line out to the tip. The passes lie a pixel
  // apart at the staff line and nearly meet at the tip, so the hook tapers.
  for (int i = 0; i <= 2 * s / 5; ++i) {
    const int m = 4 * s - 2 * i;
    if (top)
      DrawDC->Arc({x - g, yl - m, x + g, yl - i}, {x, yl - i}, {x + g, yl - 2 * s});
    else
      DrawDC->Arc({x - g, yl + i, x + g, yl + m}, {x + g, yl + 2 * s}, {x - 1, yl + i});
  }
}

void TMusicFonts::DrawDottedLine(int pos, int x1, int x2) {
  if (!DrawDC) return;
  // The dotted pen replaces the current one only for this line; the pen of CurrentColor is
  // selected again afterwards.
  DrawDC->SelectPen(TPenDesc{Colors->Colors[kColorHiddenNotation], 1, true});
  DrawLine(x1, PositionY(pos), x2, PositionY(pos));
  DrawDC->SelectPen(Colors->Pens[CurrentColor]);
}

int TMusicFonts::TextWidth(int font, std::string_view text) {
  if (font < 0 || font >= kFontCount) return 0;
  return MeasureText(TextFonts[font], text).Width;
}

// Does no checks of its own: callers make sure that there is a drawing context and that font is a
// valid index.
void TMusicFonts::DrawTopLeftText(int font, int x, int y, std::string_view text) {
  SelectTextFont(font);
  DrawDC->SetTextAlign(TTextAlign::LeftTop);
  DrawDC->TextOut(x, y, text);
}

void TMusicFonts::DrawStaffText(int font, int x, int pos, std::string_view text) {
  if (!DrawDC || font < 0 || font >= kFontCount || text.empty()) return;
  const TSize size = MeasureText(TextFonts[font], text);
  DrawTopLeftText(font, x, PositionY(pos) - size.Height / 2, text);
}

// Asking for an absent face still yields some substitute font, so the test compares the name of
// the face actually selected. The context passed in is left with this test font selected.
bool TMusicFonts::MusicFontInstalled(TDrawContext& measure) {
  TFontDesc font;
  font.Face = kMusicFontFace;
  font.Height = -10;
  font.OutlineOnly = true;
  measure.SelectFont(font);
  std::string face = measure.SelectedFontFace();
  if (face.size() > 31) face.resize(31);  // the face name buffer holds 32 bytes
  return face == kMusicFontFace;
}

bool TMusicFonts::MusicFontInstalled() {
  std::unique_ptr<TDrawContext> measure = DrawDevice().CreateMeasureContext();
  return MusicFontInstalled(*measure);
}

}  // namespace ql
