#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/temp_file.h"
#include "songfile/zlib_in_stream.h"
#include "streams/file_stream.h"
#include "streams/seg_ram_stream.h"

namespace {

using ql::TQLTFStream;
using ql::TQLTSegRamStream;
using ql::TQLTZLibInStream;

constexpr uint16_t kSegmentSize = 2048;
// Far past the file stream's read-ahead and the segment size, so that their refills are
// part of every figure rather than a one-off.
constexpr std::size_t kPlainSize = 4u << 20;
// Long enough that starting the inflater and its first refill vanish in the figure.
constexpr std::size_t kInflatedSize = 10u << 20;
constexpr uint32_t kBlock = 8192;
constexpr std::size_t kStringBuffer = 128;

// A fixed generator rather than <random>: the figures should be comparable between
// standard libraries, and their distributions differ.
class TXorShift {
 public:
  uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t State = 2463534242u;
};

const std::vector<uint8_t>& Int16Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(kPlainSize);
    TXorShift rng;
    for (auto& b : bytes) b = static_cast<uint8_t>(rng.Next());
    return bytes;
  }();
  return data;
}

struct TStringData {
  std::vector<uint8_t> Bytes;
  std::size_t Count = 0;
};

const TStringData& StringData() {
  static const TStringData data = [] {
    TStringData strings;
    TXorShift rng;
    while (strings.Bytes.size() < kPlainSize - 64) {
      const uint32_t length = 5 + rng.Below(36);
      for (uint32_t i = 0; i < length; ++i)
        strings.Bytes.push_back(static_cast<uint8_t>('a' + rng.Below(26)));
      strings.Bytes.push_back(0);
      ++strings.Count;
    }
    return strings;
  }();
  return data;
}

void FillMemory(TQLTSegRamStream& stream, const std::vector<uint8_t>& bytes) {
  stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream.Rewind();
}

// Keeps the temporary file for the whole run, so that every repetition reads the same
// page-cached bytes and the disk stays out of the figures.
const std::string& FileWith(const std::vector<uint8_t>& bytes, ql::TTempFile& file) {
  if (!file.ok()) std::abort();
  TQLTFStream out(ql::kStreamWrite, file.path().c_str());
  out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (out.Failed()) std::abort();
  return file.path();
}

void ReadInt16Loop(benchmark::State& state, ql::TQLTStream& stream, std::size_t size) {
  const std::size_t count = size / 2;
  for (auto _ : state) {
    stream.Rewind();
    uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += stream.ReadInt16();
    benchmark::DoNotOptimize(sum);
    if (stream.Failed()) state.SkipWithError("stream failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * 2));
}

void ReadStringLoop(benchmark::State& state, ql::TQLTStream& stream, const TStringData& data) {
  char buffer[kStringBuffer];
  for (auto _ : state) {
    stream.Rewind();
    for (std::size_t i = 0; i < data.Count; ++i) {
      stream.ReadString(buffer, sizeof buffer);
      benchmark::DoNotOptimize(buffer);
    }
    if (stream.Failed()) state.SkipWithError("stream failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.Bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.Count));
}

// Block reads are how the inflating stream pulls its compressed input, so this is the
// ceiling its source puts on it.
void ReadBlockLoop(benchmark::State& state, ql::TQLTStream& stream, std::size_t size) {
  std::vector<uint8_t> out(kBlock);
  for (auto _ : state) {
    stream.Rewind();
    std::size_t taken = 0;
    uint32_t got;
    do {
      got = stream.Read(out.data(), kBlock);
      taken += got;
      benchmark::DoNotOptimize(out.data());
    } while (got == kBlock);
    if (taken != size) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ReadBlock_Memory(benchmark::State& state) {
  TQLTSegRamStream stream(kSegmentSize);
  FillMemory(stream, Int16Data());
  ReadBlockLoop(state, stream, Int16Data().size());
}
BENCHMARK(BM_ReadBlock_Memory);

void BM_ReadBlock_File(benchmark::State& state) {
  ql::TTempFile file;
  TQLTFStream stream(ql::kStreamRead | ql::kStreamShareRead, FileWith(Int16Data(), file).c_str());
  ReadBlockLoop(state, stream, Int16Data().size());
}
BENCHMARK(BM_ReadBlock_File);

void BM_ReadInt16_Memory(benchmark::State& state) {
  TQLTSegRamStream stream(kSegmentSize);
  FillMemory(stream, Int16Data());
  ReadInt16Loop(state, stream, Int16Data().size());
}
BENCHMARK(BM_ReadInt16_Memory);

void BM_ReadInt16_File(benchmark::State& state) {
  ql::TTempFile file;
  TQLTFStream stream(ql::kStreamRead | ql::kStreamShareRead, FileWith(Int16Data(), file).c_str());
  ReadInt16Loop(state, stream, Int16Data().size());
}
BENCHMARK(BM_ReadInt16_File);

void BM_ReadString_Memory(benchmark::State& state) {
  TQLTSegRamStream stream(kSegmentSize);
  FillMemory(stream, StringData().Bytes);
  ReadStringLoop(state, stream, StringData());
}
BENCHMARK(BM_ReadString_Memory);

void BM_ReadString_File(benchmark::State& state) {
  ql::TTempFile file;
  TQLTFStream stream(ql::kStreamRead | ql::kStreamShareRead,
                     FileWith(StringData().Bytes, file).c_str());
  ReadStringLoop(state, stream, StringData());
}
BENCHMARK(BM_ReadString_File);

// Shaped like a song body: small fixed records whose fields drift slowly (positions,
// pitches, durations), with now and then a lyric or a title. Inflate speed depends on
// the mix of literals and matches, so all zeros would flatter it and random bytes would
// punish it; this lands in between (see the "compression" counter).
std::vector<uint8_t> SongLikeData() {
  static const char* const kWords[] = {"Allegro", "dolce",  "la",      "Hallelujah", "amen",
                                       "Verse",   "Chorus", "Sopran",  "Alto",       "Tenor",
                                       "Bass",    "rit.",   "a tempo", "Fine",       "D.C."};
  std::vector<uint8_t> bytes;
  bytes.reserve(kInflatedSize);
  TXorShift rng;
  uint16_t position = 0;
  uint8_t pitch = 60;
  auto put16 = [&bytes](uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  while (bytes.size() < kInflatedSize) {
    const uint32_t pick = rng.Below(100);
    if (pick < 8) {
      put16(0x0C);
      const int words = 1 + static_cast<int>(rng.Below(4));
      for (int w = 0; w < words; ++w) {
        const char* word = kWords[rng.Below(sizeof kWords / sizeof kWords[0])];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
        bytes.push_back(' ');
      }
      bytes.push_back(0);
    } else {
      const uint32_t duration = 1u << rng.Below(6);
      pitch = static_cast<uint8_t>(48 + (pitch - 48 + rng.Below(9) + 32 - 4) % 32);
      put16(pick < 70 ? 0x01 : 0x02);
      put16(position);
      bytes.push_back(pitch);
      bytes.push_back(static_cast<uint8_t>(rng.Below(4)));  // accidental and tie bits
      put16(duration * 24);
      put16(pick < 90 ? 0 : rng.Below(0x10000));  // usually no extra attributes
      position = static_cast<uint16_t>(position + duration * 24);
    }
  }
  bytes.resize(kInflatedSize);
  return bytes;
}

struct TCompressedData {
  std::vector<uint8_t> Deflated;  // the bare zlib stream
  std::vector<uint8_t> Prefixed;  // the same behind the compressed-song signature
};

const TCompressedData& Compressed() {
  static const TCompressedData data = [] {
    const std::vector<uint8_t> plain = SongLikeData();
    TCompressedData out;
    uLongf length = compressBound(static_cast<uLong>(plain.size()));
    out.Deflated.resize(length);
    if (compress2(out.Deflated.data(), &length, plain.data(), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
      std::abort();
    out.Deflated.resize(length);
    static const char kSignature[] = "[QLZ]";
    out.Prefixed.assign(kSignature, kSignature + sizeof kSignature);  // with its NUL
    out.Prefixed.insert(out.Prefixed.end(), out.Deflated.begin(), out.Deflated.end());
    return out;
  }();
  return data;
}

void ReportInflated(benchmark::State& state, std::size_t produced) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInflatedSize));
  state.counters["compression"] =
      static_cast<double>(kInflatedSize) / static_cast<double>(Compressed().Deflated.size());
  if (produced != kInflatedSize) state.SkipWithError("inflated length differs");
}

void BM_Inflate_PlainZlib(benchmark::State& state) {
  const std::vector<uint8_t>& deflated = Compressed().Deflated;
  std::vector<uint8_t> out(kBlock);
  std::size_t produced = 0;
  for (auto _ : state) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
      z.next_out = out.data();
      z.avail_out = kBlock;
      result = inflate(&z, Z_NO_FLUSH);
      produced += kBlock - z.avail_out;
      benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) state.SkipWithError("inflate failed");
  }
  ReportInflated(state, produced);
}
BENCHMARK(BM_Inflate_PlainZlib)->Unit(benchmark::kMillisecond);

// A source that hands out its bytes with one memcpy per Read, as the file stream does.
// Set beside the run above, it separates the inflating stream's own cost from what the
// segmented memory stream's Read adds.
class TFlatStream : public ql::TQLTStream {
 public:
  explicit TFlatStream(const std::vector<uint8_t>& bytes) : Bytes(bytes) {}

  uint8_t GetByte() override {
    if (Position < Bytes.size()) return Bytes[Position++];
    SetError();
    return 0;
  }
  bool Seek(uint32_t pos) override {
    if (pos > Bytes.size()) return false;
    Position = pos;
    return true;
  }
  uint32_t Tell() override { return static_cast<uint32_t>(Position); }
  uint32_t Size() override { return static_cast<uint32_t>(Bytes.size()); }
  uint32_t Read(void* buf, uint32_t n) override {
    const std::size_t run = std::min<std::size_t>(n, Bytes.size() - Position);
    std::memcpy(buf, Bytes.data() + Position, run);
    Position += run;
    return static_cast<uint32_t>(run);
  }

 private:
  const std::vector<uint8_t>& Bytes;
  std::size_t Position = 0;
};

void InflateByBlocks(benchmark::State& state, ql::TQLTStream& source) {
  std::vector<uint8_t> out(kBlock);
  std::size_t produced = 0;
  for (auto _ : state) {
    TQLTZLibInStream stream(&source, false);
    produced = 0;
    uint32_t got;
    do {
      got = stream.Read(out.data(), kBlock);
      produced += got;
      benchmark::DoNotOptimize(out.data());
    } while (got == kBlock);
    if (stream.Failed()) state.SkipWithError("stream failed");
  }
  ReportInflated(state, produced);
}

void BM_Inflate_ZLibInStream_Read(benchmark::State& state) {
  TQLTSegRamStream source(kSegmentSize);
  FillMemory(source, Compressed().Prefixed);
  InflateByBlocks(state, source);
}
BENCHMARK(BM_Inflate_ZLibInStream_Read)->Unit(benchmark::kMillisecond);

void BM_Inflate_ZLibInStream_Read_FlatSource(benchmark::State& state) {
  TFlatStream source(Compressed().Prefixed);
  InflateByBlocks(state, source);
}
BENCHMARK(BM_Inflate_ZLibInStream_Read_FlatSource)->Unit(benchmark::kMillisecond);

// Record readers take fields two bytes at a time, so this is the cost a song load sees.
void BM_Inflate_ZLibInStream_ReadInt16(benchmark::State& state) {
  TQLTSegRamStream source(kSegmentSize);
  FillMemory(source, Compressed().Prefixed);
  std::size_t produced = 0;
  for (auto _ : state) {
    TQLTZLibInStream stream(&source, false);
    uint32_t sum = 0;
    for (std::size_t i = 0; i < kInflatedSize / 2; ++i) sum += stream.ReadInt16();
    benchmark::DoNotOptimize(sum);
    produced = stream.Tell();
    if (stream.Failed()) state.SkipWithError("stream failed");
  }
  ReportInflated(state, produced);
}
BENCHMARK(BM_Inflate_ZLibInStream_ReadInt16)->Unit(benchmark::kMillisecond);

}  // namespace
