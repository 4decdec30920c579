#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// A Windows colour reference: 0x00BBGGRR.
using TColorRef = uint32_t;

constexpr TColorRef Rgb(int r, int g, int b) {
  return static_cast<TColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TColorRef c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(TColorRef c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(TColorRef c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A box by its edges, as GDI gives ellipses and arcs: right and bottom lie just outside.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// A font as the painter asks for it. Height follows GDI: negative is the character height
// (the em) in pixels, positive the cell height, 0 the device's default.
struct TFontDesc {
  std::string Face;
  int Height = 0;
  int Weight = 400;  // 400 normal, 700 bold
  bool Italic = false;
  uint8_t CharSet = 0;       // a Windows character set number
  bool OutlineOnly = false;  // outline (TrueType) rendering, no bitmap substitutes
  friend bool operator==(const TFontDesc&, const TFontDesc&) = default;
};

struct TPenDesc {
  TColorRef Color = 0;
  int Width = 1;
  bool Dotted = false;
  friend bool operator==(const TPenDesc&, const TPenDesc&) = default;
};

enum class TTextAlign { LeftBaseline, LeftTop };

// The few device operations the painter needs, in GDI's terms so that the painter's
// arithmetic means what it says: one-pixel lines in the current pen, arcs given by a box
// and two points, text placed by its left baseline or left top. Figures (ellipses,
// rectangles) are outlines only: nothing is ever filled. Text is Windows-1252, as song
// files store it. The background of text is always transparent.
class TDrawContext {
 public:
  virtual ~TDrawContext() = default;

  virtual void SelectFont(const TFontDesc& font) = 0;
  // The family the device really uses for the selected font; another name than the one
  // asked for means it substituted a font.
  virtual std::string SelectedFontFace() = 0;
  virtual void SetTextColor(TColorRef color) = 0;
  virtual void SelectPen(const TPenDesc& pen) = 0;
  virtual void SetTextAlign(TTextAlign align) = 0;

  virtual void TextOut(int x, int y, std::string_view text) = 0;
  // Advance width and cell height (ascent plus descent) of the text in the selected font.
  virtual TSize TextExtent(std::string_view text) = 0;
  // The width of the character's ink (the B of GDI's ABC widths) in the selected font.
  virtual int CharBlackBoxWidth(unsigned char c) = 0;
  // A box that the ink of the text drawn at x, y in the selected font and alignment stands
  // in. Without a better answer from the device, a generous one from the extent: a glyph's
  // ink may reach beyond its cell.
  virtual TRect TextInkBox(int x, int y, std::string_view text, TTextAlign align);

  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // The part of the ellipse inscribed in box that runs counter-clockwise (as seen on the
  // page) from where the ray from its centre through start meets it to where the ray
  // through end does; the whole ellipse when both rays coincide.
  virtual void Arc(const TRect& box, TPoint start, TPoint end) = 0;
  virtual void Ellipse(const TRect& box) = 0;
  virtual void Rectangle(const TRect& box) = 0;

  // Keeps the marks that follow inside box (and inside whatever the device itself keeps
  // them to); none lets them reach everywhere again. A device that cannot cut marks draws
  // them whole.
  virtual void SetClip(const std::optional<TRect>& box) { (void)box; }
};

// Where measuring contexts come from when no paint is under way: the screen in the
// player, an offscreen device in the command-line tool, a recorder in tests.
class TDrawDevice {
 public:
  virtual ~TDrawDevice() = default;
  virtual std::unique_ptr<TDrawContext> CreateMeasureContext() = 0;
};

// A context that draws nothing and measures everything as empty, and reports no font:
// what code gets before a real device is installed.
class TNullDrawContext : public TDrawContext {
 public:
  void SelectFont(const TFontDesc&) override {}
  std::string SelectedFontFace() override { return {}; }
  void SetTextColor(TColorRef) override {}
  void SelectPen(const TPenDesc&) override {}
  void SetTextAlign(TTextAlign) override {}
  void TextOut(int, int, std::string_view) override {}
  TSize TextExtent(std::string_view) override { return {}; }
  int CharBlackBoxWidth(unsigned char) override { return 0; }
  void Line(int, int, int, int) override {}
  void Arc(const TRect&, TPoint, TPoint) override {}
  void Ellipse(const TRect&) override {}
  void Rectangle(const TRect&) override {}
};

// The process-wide measuring device. Installing none puts the null one back.
TDrawDevice& DrawDevice();
void InstallDrawDevice(TDrawDevice* device);

}  // namespace ql
