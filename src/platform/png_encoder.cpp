/*
 * Builds a complete PNG in one string: the signature, then the IHDR, IDAT and IEND chunks. A chunk
 * is opened with a zero length, filled by appending to the string and closed by patching in the
 * length and adding a checksum, so one must be closed before the next is opened. Filtered rows
 * pass one at a time through zlib, whose output lands directly in the open IDAT. A failure part
 * way drops the whole string and gives an empty one.
 */
#include "platform/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace ql {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kGreyColourType = 0;
constexpr int kRgbColourType = 2;

void PutBigEndian(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// Appends a chunk whose data is already at the end of out, after its length and type.
void CloseChunk(std::string& out, std::size_t typeAt) {
  // For IHDR the type stands at 12 and the string ends at 29, so the data is 29 - 12 - 4 = 13
  // bytes.
  const std::size_t dataSize = out.size() - typeAt - 4;
  const auto* type = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  // The checksum covers type and data but not the length, and is taken before anything is
  // appended, since growing the string could move the bytes.
  const uLong crc = crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(dataSize + 4));
  for (int i = 0; i < 4; ++i)
    out[typeAt - 4 + static_cast<std::size_t>(i)] =
        static_cast<char>(static_cast<std::uint32_t>(dataSize) >> (24 - 8 * i));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Gives an offset, not a pointer, because the string may reallocate while the chunk fills.
std::size_t OpenChunk(std::string& out, const char* type) {
  PutBigEndian(out, 0);  // the length, filled in when the chunk closes
  const std::size_t at = out.size();
  out.append(type, 4);
  return at;
}

// One row as PNG bytes: the filter's byte, then each channel of each pixel.
class TRowFilter {
 public:
  // Previous starts as zeros, which is what PNG takes for the row above the first. The rows are
  // held by reference and must outlive the filter.
  TRowFilter(const TPixelRows& rows, bool grey, TPngFilter filter)
      : Rows(rows),
        Filter(filter),
        Channels(grey ? 1 : 3),
        RowBytes(static_cast<std::size_t>(rows.Width) * static_cast<std::size_t>(Channels)),
        Raw(RowBytes),
        Previous(RowBytes, 0),
        Out(RowBytes + 1) {}

  // The row's bytes, or none when a pixel of a row to be grey is not.
  std::span<const std::uint8_t> Row(int y) {
    const std::uint8_t* source = Rows.First + Rows.Stride * y;
    // Copies one byte a pixel, which relies on EncodePng having forced grey for this layout.
    if (Rows.Layout == TPixelLayout::Grey8) {
      std::memcpy(Raw.data(), source, RowBytes);
    } else if (Channels == 1) {
      // Summed over the row rather than left at the first colour: the loop vectorises.
      std::uint32_t differences = 0;
      for (int x = 0; x < Rows.Width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
        // Blue against green and green against red at once.
        differences |= (pixel ^ (pixel >> 8)) & 0xffff;
        // Any channel would do, as a row whose channels differ is refused below: 0xff808180 leaves
        // 0x8180 ^ 0x8081 = 0x0101.
        Raw[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(pixel);
      }
      if (differences != 0) return {};
    } else {
      for (int x = 0; x < Rows.Width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
        std::uint8_t* to = Raw.data() + 3 * static_cast<std::size_t>(x);
        to[0] = static_cast<std::uint8_t>(pixel >> 16);
        to[1] = static_cast<std::uint8_t>(pixel >> 8);
        to[2] = static_cast<std::uint8_t>(pixel);
      }
    }
    Out[0] = static_cast<std::uint8_t>(Filter);
    std::uint8_t* to = Out.data() + 1;
    switch (Filter) {
      case TPngFilter::None:
        std::memcpy(to, Raw.data(), RowBytes);
        break;
      case TPngFilter::Sub:
        // Subtracts the same channel of the pixel to the left, modulo 256: 10 after 250 is stored
        // as 16.
        for (std::size_t i = 0; i < RowBytes; ++i)
          to[i] = static_cast<std::uint8_t>(Raw[i] - (i >= Channels ? Raw[i - Channels] : 0));
        break;
      case TPngFilter::Up:
        for (std::size_t i = 0; i < RowBytes; ++i)
          to[i] = static_cast<std::uint8_t>(Raw[i] - Previous[i]);
        break;
    }
    // Up needs the unfiltered row above, so rows must be asked for in order. The span returned
    // lasts until the next call.
    Previous.swap(Raw);
    return {Out.data(), Out.size()};
  }

 private:
  const TPixelRows& Rows;
  TPngFilter Filter;
  std::size_t Channels;
  std::size_t RowBytes;
  std::vector<std::uint8_t> Raw;
  std::vector<std::uint8_t> Previous;
  std::vector<std::uint8_t> Out;
};

// The filtered rows deflated onto the end of out; false when zlib fails.
bool DeflateRows(const TPixelRows& rows, bool grey, const TPngSettings& settings,
                 std::string& out) {
  z_stream zs{};
  if (deflateInit2(&zs, settings.Level, Z_DEFLATED, 15, 8,
                   settings.RunLengthOnly ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  TRowFilter filter(rows, grey, settings.Filter);
  std::array<char, 1 << 16> buffer{};
  bool ok = true;
  // The extra pass at y == Height brings no input and only finishes the stream.
  for (int y = 0; ok && y <= rows.Height; ++y) {
    const bool last = y == rows.Height;
    if (!last) {
      const std::span<const std::uint8_t> row = filter.Row(y);
      if (row.empty()) {
        ok = false;
        // Leaves only the loop, so deflateEnd still frees zlib's state.
        break;
      }
      zs.next_in = const_cast<Bytef*>(row.data());
      zs.avail_in = static_cast<uInt>(row.size());
    }
    int status = Z_OK;
    // A full buffer may mean more output is waiting, so deflate runs again; the last pass goes on
    // until the stream's end is written.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
      zs.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) ok = false;
      out.append(buffer.data(), buffer.size() - zs.avail_out);
    } while (ok && (zs.avail_out == 0 || (last && status != Z_STREAM_END)));
  }
  deflateEnd(&zs);
  return ok;
}

}  // namespace

std::string EncodePng(const TPixelRows& rows, bool grey, const TPngSettings& settings) {
  if (rows.Width <= 0 || rows.Height <= 0 || rows.First == nullptr) return {};
  grey = grey || rows.Layout == TPixelLayout::Grey8;
  std::string out(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
  std::size_t chunk = OpenChunk(out, "IHDR");
  PutBigEndian(out, static_cast<std::uint32_t>(rows.Width));
  PutBigEndian(out, static_cast<std::uint32_t>(rows.Height));
  out += static_cast<char>(8);  // bits a channel
  out += static_cast<char>(grey ? kGreyColourType : kRgbColourType);
  out.append(3, '\0');  // deflate, adaptive filtering, no interlace
  CloseChunk(out, chunk);
  chunk = OpenChunk(out, "IDAT");
  if (!DeflateRows(rows, grey, settings, out)) return {};
  CloseChunk(out, chunk);
  chunk = OpenChunk(out, "IEND");
  CloseChunk(out, chunk);
  return out;
}

}  // namespace ql
