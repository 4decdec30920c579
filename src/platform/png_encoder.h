#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ql {

// The pixels a PNG is made from: rows of one grey byte a pixel, or of 32-bit words 0xffRRGGBB
// in the machine's order (a QImage's RGB32).
enum class TPixelLayout { Grey8, Xrgb32 };

struct TPixelRows {
  const std::uint8_t* First = nullptr;
  std::ptrdiff_t Stride = 0;  // bytes from one row to the next
  int Width = 0;
  int Height = 0;
  TPixelLayout Layout = TPixelLayout::Grey8;
};

// The row filter and zlib settings of an encoding. The defaults are the fastest that keep a
// score's picture small, measured over rendered views (bench/render_bench.cpp).
enum class TPngFilter { None = 0, Sub = 1, Up = 2 };

struct TPngSettings {
  TPngFilter Filter = TPngFilter::None;
  int Level = 1;
  bool RunLengthOnly = true;  // zlib's Z_RLE: a score is long runs of white and of one grey
};

// The rows as a complete PNG file (8 bits a channel, no interlace), in grey when asked or when
// the rows are Grey8, else in RGB. Colour rows go to grey only where every pixel is a grey (red,
// green and blue alike), which the encoding finds as it goes: empty when one is not, as when
// zlib fails or the picture is empty.
std::string EncodePng(const TPixelRows& rows, bool grey, const TPngSettings& settings = {});

}  // namespace ql
