#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "display/draw_context.h"
#include "display/staff_colors.h"
#include "notation/fonts_data.h"

namespace ql {

// Glyph indexes of the music font. The character drawn for index i is kGlyphChars[i].
enum TGlyph : int {
  kGlyphNone = 0,
  kGlyphTrebleClef = 1,
  kGlyphBassClef = 2,
  kGlyphCClef = 3,
  kGlyphWholeHead = 4,
  kGlyphHalfHead = 5,
  kGlyphFilledHead = 6,  // its width is the layout's basic spacing unit
  kGlyphFlat = 7,
  kGlyphSharp = 8,
  kGlyphNatural = 9,
  kGlyphFlagDown = 10,
  kGlyphFlagUp = 11,
  kGlyphDot = 12,
  kGlyphWholeRest = 13,  // the rests follow in duration order: 13 + duration code
  kGlyphHalfRest = 14,
  kGlyphQuarterRest = 15,
  kGlyphEighthRest = 16,
  kGlyph16thRest = 17,
  kGlyph32ndRest = 18,
  kGlyph64thRest = 19,
  kGlyphSmallEighth = 20,  // the tempo-mark notes: 20 + base / 2
  kGlyphSmallQuarter = 21,
  kGlyphSmallHalf = 22,
  kGlyphRepeatDots = 23,
  kGlyphPedalDown = 24,
  kGlyphPedalUp = 25,
  kGlyphSegno = 26,
  kGlyphCoda = 27,
  kGlyphUnused28 = 28,
  kGlyphFermata = 29,
  kGlyphBreathMark = 30,
  kGlyphCommonTime = 31,
  kGlyphCutTime = 32,
  kGlyphDoubleSharp = 33,
  kGlyphDoubleFlat = 34,
  kGlyphAccent = 35,
  kGlyphUnused36 = 36,
  kGlyphTenuto = 37,
  kGlyphUnused38 = 38,
  kGlyphOctave8 = 39,
  kGlyphGraceHead = 40,
  kGlyphGraceFlagDown = 41,
  kGlyphGraceFlagUp = 42,
  kGlyphPercussionClef = 43,
  kGlyphCrossHead = 44,  // the x heads of cymbals and hi-hats: filled, half, whole
  kGlyphCrossHalfHead = 45,
  kGlyphCrossWholeHead = 46,
  kGlyphCircledCrossHead = 47,  // the open hi-hat's
  kGlyphCount = 48,
};

extern const char kGlyphChars[kGlyphCount + 1];

inline constexpr const char* kMusicFontFace = "QLCV15";

// Bar kinds a bar line can be drawn as: the bar styles 0..7 (TBarStyle), then two of the
// painter's own.
enum TBarKind : int {
  kBarKindRepeatDots = 9,    // the repeat dots alone
  kBarKindDoubleSlash = 10,  // a bar line crossed by a double slash
};

// The clef kind DrawClef draws beside the four clef types: the neutral clef of a percussion
// staff, which a song file cannot hold.
inline constexpr int kClefKindPercussion = 4;

enum TBarNumberFrame : int { kBarNumberPlain = 1, kBarNumberCircled = 2, kBarNumberBoxed = 3 };

// The painter of a score view: it owns the music font, the score's text fonts at the
// view's staff space, and one primitive per kind of mark. Horizontal coordinates are
// device pixels; vertical ones are staff positions (half spaces from the current staff's
// middle line, positive downward) unless a primitive says device y. Primitives draw only
// between BeginDrawing and EndDrawing; widths can be asked at any time.
class TMusicFonts {
 public:
  // The staff spaces the views zoom within. A larger space (a damaged zoom in a song file)
  // would ask the device for fonts hundreds of thousands of pixels high.
  static constexpr int kMinSpace = 2;
  static constexpr int kMaxSpace = 50;

  TMusicFonts(const TMusicFontsData& fontsData, int space, const TStaffColorHandles& colors);
  TMusicFonts(const TMusicFonts&) = delete;
  TMusicFonts& operator=(const TMusicFonts&) = delete;
  ~TMusicFonts();

  // Rebuilds every font and width for a new staff space (raised to even, kept in 2..50).
  void SetStaffSpace(int space);

  // Measuring passes outside a paint bracket themselves with these; the first acquire makes
  // a measuring context of the draw device, the last release drops it.
  void AcquireMeasureDC();
  void ReleaseMeasureDC();
  // A paint: draw is where marks go, measure where text is measured (often the same).
  void BeginDrawing(TDrawContext& draw, TDrawContext& measure);
  void BeginDrawing(TDrawContext& draw) { BeginDrawing(draw, draw); }
  void EndDrawing();

  void SelectColor(int index);
  int GlyphWidth(int glyph) const;
  // The device y of a staff position of the current staff.
  int PositionY(int pos) const { return StaffOrigin + pos * Space / 2; }
  // What DrawGlyph adds to the baseline of a glyph.
  int GlyphAdjustment(int glyph) const;

  int DrawGlyph(int glyph, int x, int pos);
  int DrawClef(int x, int kind, int octaveShift);
  int TimeSigWidth(int style, int beats, int beatValue);
  void DrawTimeSig(int style, int beats, int beatValue, int x);
  void DrawLedgerLines(int x, int pos, int length);
  // stemEnd, when given, holds a fixed stem end (used when it differs from pos) and gets the
  // end actually drawn.
  int DrawStemUp(int x, int pos, bool grace, int flags, int* stemEnd = nullptr);
  int DrawStemDown(int x, int pos, bool grace, int flags, int* stemEnd = nullptr);
  void DrawVLine(int x, int y1, int y2);
  void DrawLine(int x1, int y1, int x2, int y2);
  void DrawThinLine(int x1, int y1, int x2, int y2);
  // stemDirection > 0 for up stems; the beams hang from the tips toward the heads.
  void DrawBeams(int x1, int y1, int x2, int y2, int stemDirection, bool grace, int count);
  void DrawTupletMark(int direction, int x1, int y1, int x2, int y2, bool bracket);
  // direction > 0 bends up (a slur above), otherwise down.
  void DrawSlurArc(int direction, int x1, int y1, int x2, int y2);
  // How far a slur's arc from x1 to x2 bulges beyond its ends, and the most any does; the
  // stroke is 2 * LineWeight thick outward of that.
  int SlurArcHeight(int x1, int x2) const;
  int MaxSlurArcHeight() const { return Space * 11 / 6; }
  void DrawTieArc(int pos, bool below, int x1, int x2, bool flatter);
  void DrawStaffLines(int x1, int x2, bool ends);
  void DrawBar(int width, int x, int y1, int y2);
  int BarLineWidth(int kind) const;
  void DrawBarLine(int x, int kind, int top, int bottom);
  int BarNumberWidth(int style, int number);
  void DrawBarNumber(int x, int pos, int style, int number);
  // An empty text means a mark without text.
  int TempoWidth(std::string_view text, int base, int bpm);
  void DrawTempo(std::string_view text, int base, int bpm, int x, int pos);
  int BraceWidth() const { return 2 * Space; }
  void DrawBrace(int x, int y1, int y2);
  void DrawBracketEnd(int x, bool top);
  void DrawDottedLine(int pos, int x1, int x2);
  int TextWidth(int font, std::string_view text);
  void DrawStaffText(int font, int x, int pos, std::string_view text);

  // Whether the device has the real music font rather than a substitute.
  static bool MusicFontInstalled(TDrawContext& measure);
  static bool MusicFontInstalled();  // on the installed draw device

  const TMusicFontsData* FontsData;
  const TStaffColorHandles* Colors;
  int Space = 2;
  int LineWeight = 1;
  int AccidentalColumn = 0;
  int LyricLineHeight = 0;
  int GlyphWidths[kGlyphCount] = {};
  TFontDesc MusicFont;
  TFontDesc TextFonts[kFontCount];
  bool Painting = false;
  int MeasureRefCount = 0;
  TDrawContext* MeasureDC = nullptr;
  TDrawContext* DrawDC = nullptr;
  int StaffOrigin = 0;
  int CurrentColor = 0;

 private:
  class TMeasureScope;

  TSize MeasureText(const TFontDesc& font, std::string_view text);
  void SelectMusicFont();
  void SelectTextFont(int font);
  void DrawTopLeftText(int font, int x, int y, std::string_view text);
  void DrawStroke(int kind, int x, int y1, int y2, int w);

  std::unique_ptr<TDrawContext> OwnedMeasure;
};

}  // namespace ql
