// Reading a MIDI file into its tracks' events, against the floor of any reader: one pass over
// the same bytes that finds each event (its delta time, running status and length) and does
// nothing with it. The files are the corpus's longest real pieces and a generated one of 16
// tracks; the ratio of the two times is what the reading costs above that floor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midifile/smf_data.h"
#include "streams/seg_ram_stream.h"

namespace {

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Big(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// The file's events counted, and their times summed so the pass cannot be left out: what
// every reader must do at the least.
uint64_t Tokenise(const std::vector<uint8_t>& file) {
  uint64_t sum = 0;
  std::size_t at = 14;
  while (at + 8 <= file.size()) {
    const std::size_t end = std::min(file.size(), at + 8 + Big(&file[at + 4], 4));
    std::size_t p = at + 8;
    uint8_t running = 0;
    uint32_t time = 0;
    while (p < end) {
      uint32_t delta = 0;
      uint8_t b = 0;
      do {
        b = file[p++];
        delta = (delta << 7) | (b & 0x7F);
      } while ((b & 0x80) && p < end);
      time += delta;
      if (p >= end) break;
      uint8_t c = file[p];
      if (c & 0x80) {
        running = c;
        ++p;
      }
      std::size_t length = 0;
      if (running < 0xF0) {
        length = (running >> 4) == 0xC || (running >> 4) == 0xD ? 1 : 2;
      } else {
        if (c == 0xFF) ++p;  // the meta type
        uint32_t n = 0;
        do {
          b = p < end ? file[p++] : 0;
          n = (n << 7) | (b & 0x7F);
        } while (b & 0x80);
        length = n;
        running = 0;
      }
      p += length;
      sum += time;
    }
    at = end;
  }
  return sum;
}

std::vector<std::string> Files() {
  return {QL_CORPUS_DIR "/real/schubert-d944-great.mid", QL_CORPUS_DIR "/real/the-album.mid",
          QL_CORPUS_DIR "/real/beethoven-sym7-2.mid"};
}

void BM_Tokenise(benchmark::State& state) {
  const std::vector<uint8_t> file = ReadWhole(Files()[static_cast<std::size_t>(state.range(0))]);
  if (file.empty()) {
    state.SkipWithError("the corpus file is missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Tokenise(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Tokenise)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ReadMidiFile(benchmark::State& state) {
  const std::vector<uint8_t> file = ReadWhole(Files()[static_cast<std::size_t>(state.range(0))]);
  if (file.empty()) {
    state.SkipWithError("the corpus file is missing");
    return;
  }
  ql::TQLTSegRamStream memory(ql::kSMFSegmentSize);
  memory.Write(file.data(), static_cast<uint32_t>(file.size()));
  for (auto _ : state) {
    memory.Rewind();
    ql::TSMFData data;
    ql::ReadMidiFile(data, memory);
    benchmark::DoNotOptimize(data.Tracks.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadMidiFile)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
