// Converting MIDI files to notation: the largest piece of the corpus, and generated files
// of 25,000 to 100,000 notes, to show that the work grows with the notes and no faster;
// the readable conversion beside the exact one, and the two shapes that would show any step
// of it growing faster than the notes: every note in one bar, and every note on its own track.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "import/readable/readable_conversion.h"
#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "notation/score.h"
#include "smf_writer.h"
#include "streams/seg_ram_stream.h"

namespace {

namespace fs = std::filesystem;

// Builds a MIDI file in memory or opens one from disk, parses it once, and times only the
// conversion of the parsed data into a score. Generated bytes go from MakeFile through Parse into
// a TSMFData, which Convert reads again in each iteration. Counters set after the timed loop let
// sizes and conversions be compared.
constexpr int kNotesPerTrack = 5000;  // well within what one staff holds

// Tracks of melody and chords in changing lengths, the same every run.
std::vector<uint8_t> MakeFile(int notes) {
  std::vector<ql::test::SmfBytes> tracks;
  ql::test::TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000).Meta(0, 0x58, {3, 2, 24, 8}).EndOfTrack();
  tracks.push_back(conductor.bytes());
  uint32_t seed = 12345;
  // The multiplication relies on unsigned wrap at 2^32. The result comes from the upper 16 bits,
  // since the low bits of such a sequence repeat after short periods.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  static constexpr uint32_t kLengths[] = {48, 96, 96, 144, 192, 288, 384};
  for (int written = 0; written < notes;) {
    ql::test::TSmfTrackWriter track;
    // The track limit is tested between chords only, so a three-note chord begun at 4999 leaves
    // the track with 5002 notes.
    for (int i = 0; i < kNotesPerTrack && written < notes;) {
      const int chord = next(4) == 0 ? 3 : 1;
      const int key = 48 + static_cast<int>(next(24));
      const uint32_t length = kLengths[next(7)];
      // Only the first note of a chord carries a delta time; the zeros after it make the whole
      // chord start at one tick.
      for (int k = 0; k < chord && written < notes; ++k, ++i, ++written)
        track.NoteOn(k == 0 ? next(3) * 48 : 0, 0, key + 4 * k, 90);
      for (int k = 0; k < chord; ++k) track.NoteOff(k == 0 ? length : 0, 0, key + 4 * k);
    }
    tracks.push_back(track.EndOfTrack().bytes());
  }
  return ql::test::WriteSmf(1, 192, tracks);
}

std::unique_ptr<ql::TSMFData> Parse(const std::vector<uint8_t>& bytes) {
  ql::TQLTSegRamStream input(ql::kSMFSegmentSize);
  input.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  input.Rewind();
  auto data = std::make_unique<ql::TSMFData>();
  ql::ReadMidiFile(*data, input);
  return data;
}

// Each iteration makes and frees its own score, so freeing it and counting its items are inside
// the timing.
void Convert(benchmark::State& state, const ql::TSMFData& data, bool readable = false) {
  long long items = 0;
  for (auto _ : state) {
    std::unique_ptr<ql::TMusicScore> score;
    if (readable) {
      score = ql::ConvertReadable(data);
    } else {
      // Built anew in each iteration, so the exact figure covers the instructions as well as the
      // conversion.
      ql::TImportInstructionList instructions;
      ql::BuildImportInstructions(data, true, 16, instructions);
      score = ql::ConvertToNotation(data, instructions);
    }
    // Starts again from zero so that the counter shows the items of one conversion, not a sum over
    // the iterations.
    items = 0;
    for (const auto& staff : score->Staffs) items += staff->ItemCount();
    benchmark::DoNotOptimize(score.get());
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_ConvertGenerated(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  const std::unique_ptr<ql::TSMFData> data = Parse(MakeFile(notes));
  Convert(state, *data);
  state.counters["notes"] = notes;
  // The inverted rate is time per note in seconds: 25,000 notes in 10 ms give 4e-7, printed as
  // 400n.
  state.counters["ns_per_note"] =
      benchmark::Counter(static_cast<double>(notes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertGenerated)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 100,000 notes struck within one 4/4 bar, on every key and tick, each held to the bar's end.
std::vector<uint8_t> OneCrowdedBar(int notes) {
  ql::test::TSmfTrackWriter track;
  uint32_t seed = 777;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  std::vector<uint32_t> starts;
  for (int i = 0; i < notes; ++i) starts.push_back(next(768));
  std::sort(starts.begin(), starts.end());
  uint32_t now = 0;
  for (int i = 0; i < notes; ++i) {
    track.NoteOn(starts[static_cast<std::size_t>(i)] - now, 0, 21 + static_cast<int>(next(88)), 90);
    now = starts[static_cast<std::size_t>(i)];
  }
  track.NoteOff(768 - now, 0, 60);
  return ql::test::WriteSmf(0, 192, {track.EndOfTrack().bytes()});
}

// As many tracks as a file can name, one note on each.
std::vector<uint8_t> OneNoteTracks(int tracks) {
  std::vector<ql::test::SmfBytes> chunks;
  for (int i = 0; i < tracks; ++i) {
    ql::test::TSmfTrackWriter track;
    track.NoteOn(static_cast<uint32_t>(i % 16) * 48, i % 16, 40 + i % 48, 90)
        .NoteOff(96, i % 16, 40 + i % 48);
    chunks.push_back(track.EndOfTrack().bytes());
  }
  return ql::test::WriteSmf(1, 192, chunks);
}

void BM_ReadableOneCrowdedBar(benchmark::State& state) {
  const std::unique_ptr<ql::TSMFData> data = Parse(OneCrowdedBar(static_cast<int>(state.range(0))));
  Convert(state, *data, true);
}
BENCHMARK(BM_ReadableOneCrowdedBar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadableOneNoteTracks(benchmark::State& state) {
  const std::unique_ptr<ql::TSMFData> data = Parse(OneNoteTracks(static_cast<int>(state.range(0))));
  Convert(state, *data, true);
}
BENCHMARK(BM_ReadableOneNoteTracks)->Arg(6553)->Arg(65535)->Unit(benchmark::kMillisecond);

// The largest real piece, when the shared corpus lies beside the checkout.
void BM_ConvertLargestCorpusPiece(benchmark::State& state, bool readable) {
  fs::path largest;
  for (const char* up : {"../../shared", "../../../shared"}) {
    const fs::path dir = fs::path(__FILE__).parent_path() / up / "corpus/midi/real";
    if (!fs::exists(dir)) continue;
    // The empty test must come first: file_size throws on an empty path.
    for (const auto& entry : fs::directory_iterator(dir))
      if (largest.empty() || fs::file_size(entry.path()) > fs::file_size(largest))
        largest = entry.path();
    // The first directory that exists decides, even if it holds no files.
    break;
  }
  if (largest.empty()) {
    state.SkipWithError("no corpus beside the checkout");
    return;
  }
  const std::unique_ptr<ql::TSMFData> data = ql::OpenMidiFileData(largest.string());
  state.SetLabel(largest.filename().string());
  Convert(state, *data, readable);
}
BENCHMARK_CAPTURE(BM_ConvertLargestCorpusPiece, exact, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLargestCorpusPiece, readable, true)->Unit(benchmark::kMillisecond);

}  // namespace
