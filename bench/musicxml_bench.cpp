// Writing MusicXML beside opening the same file: the largest example song and a large MIDI
// file (QL_BENCH_MIDI, else the corpus's largest), each opened as the player opens it and
// then written, to a string and, as the command does, to a file (.musicxml and .mxl). The counters
// give the memory the opened score holds and the most the writing holds at once beyond it, both
// counted by this program's allocator.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "corpus_album.h"
#include "export/musicxml/musicxml_export.h"
#include "session/open_file.h"

namespace {

// Every allocation of the program, counted: what is held now and the most held since the
// last reset.
std::size_t Held = 0;
std::size_t Peak = 0;

struct alignas(std::max_align_t) THeader {
  std::size_t Size;
};

void* Allocate(std::size_t size) {
  auto* header = static_cast<THeader*>(std::malloc(sizeof(THeader) + size));
  if (!header) throw std::bad_alloc();
  header->Size = size;
  Held += size;
  if (Held > Peak) Peak = Held;
  return header + 1;
}

void Release(void* p) {
  if (!p) return;
  THeader* header = static_cast<THeader*>(p) - 1;
  Held -= header->Size;
  std::free(header);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

namespace {

std::string LargestExample() {
  std::string largest;
  std::uintmax_t size = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QL_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".qlc" || entry.file_size() <= size) continue;
    size = entry.file_size();
    largest = entry.path().string();
  }
  return largest;
}

std::string LargeMidiFile() {
  if (const char* path = std::getenv("QL_BENCH_MIDI")) return path;
  return Album().string();
}

std::unique_ptr<ql::TMusicScore> Open(const std::string& path) {
  ql::TOpenRequest request;
  request.WarnOfOverflow = false;
  return std::move(ql::OpenFile(path, request).Score);
}

void BM_Open(benchmark::State& state, const std::string& path) {
  std::size_t scoreBytes = 0;
  for (auto _ : state) {
    const std::size_t before = Held;
    auto score = Open(path);
    if (!score) {
      state.SkipWithError(("cannot open " + path).c_str());
      return;
    }
    scoreBytes = Held - before;
    state.PauseTiming();
    score.reset();
    state.ResumeTiming();
  }
  state.counters["score_bytes"] = static_cast<double>(scoreBytes);
}

void BM_WriteMusicXml(benchmark::State& state, const std::string& path) {
  auto score = Open(path);
  if (!score) {
    state.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  std::size_t peak = 0;
  std::size_t text = 0;
  for (auto _ : state) {
    const std::size_t before = Held;
    Peak = Held;
    const std::string xml = ql::MusicXmlText(*score);
    peak = Peak - before;
    text = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.counters["xml_bytes"] = static_cast<double>(text);
  state.counters["write_peak_bytes"] = static_cast<double>(peak);
}

// The file as the command writes it, streamed: the text is never held whole, and the
// compressed form (extension .mxl) is deflated as it is written.
void WriteFile(benchmark::State& state, const std::string& path, const char* extension) {
  auto score = Open(path);
  if (!score) {
    state.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  const std::string out =
      (std::filesystem::temp_directory_path() / (std::string("ql-musicxml-bench") + extension))
          .string();
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = Held;
    Peak = Held;
    std::string error;
    if (!ql::WriteMusicXmlFile(*score, out, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    peak = Peak - before;
  }
  std::filesystem::remove(out);
  state.counters["write_peak_bytes"] = static_cast<double>(peak);
}

void BM_WriteMusicXmlFile(benchmark::State& state, const std::string& path) {
  WriteFile(state, path, ".musicxml");
}

// The plain form as the command writes it to a device: the writing and its write calls,
// without a file's flush to disk and rename.
void BM_WriteMusicXmlToDevice(benchmark::State& state, const std::string& path) {
  auto score = Open(path);
  if (!score) {
    state.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  for (auto _ : state) {
    std::string error;
    if (!ql::WriteMusicXmlFile(*score, "/dev/null", error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}

void BM_WriteMusicXmlArchiveFile(benchmark::State& state, const std::string& path) {
  WriteFile(state, path, ".mxl");
}

const std::string kExample = LargestExample();
const std::string kMidi = LargeMidiFile();

}  // namespace

BENCHMARK_CAPTURE(BM_Open, largest_example, kExample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXml, largest_example, kExample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXmlToDevice, largest_example, kExample)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXmlFile, largest_example, kExample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXmlArchiveFile, largest_example, kExample)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, large_midi_file, kMidi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXml, large_midi_file, kMidi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXmlToDevice, large_midi_file, kMidi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXmlFile, large_midi_file, kMidi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteMusicXmlArchiveFile, large_midi_file, kMidi)
    ->Unit(benchmark::kMillisecond);
