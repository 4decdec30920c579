// The readable conversion of a long file beside the exact one: the largest real piece of the
// corpus with every track repeated end to end to 64 MiB, far more than its staffs hold. The
// readable conversion should cost at most twice the exact one.
//
// QL_LONG_FILE=PATH writes the made file there too, for timing the command line on it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "import/readable/readable_conversion.h"
#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "notation/score.h"
#include "streams/seg_ram_stream.h"

namespace {

constexpr std::size_t kWantedBytes = 64u << 20;
constexpr uint8_t kEndOfTrack[] = {0xFF, 0x2F, 0x00};
// Stands in for each end of track but the last, so that the copy after it keeps its time.
constexpr uint8_t kEmptyText[] = {0xFF, 0x01, 0x00};

uint32_t ReadSize(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                               bytes[at + 3]);
}

void AppendSize(std::vector<uint8_t>& out, std::size_t size) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(size >> shift));
}

// The file with every track's events (its end of track aside) repeated until the whole is
// about kWantedBytes; empty when it is no MIDI file whose tracks close with an end of track.
std::vector<uint8_t> RepeatedTracks(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> tracks;
  std::size_t at = 0;
  std::vector<uint8_t> out;
  while (at + 8 <= file.size()) {
    const std::size_t size = ReadSize(file, at + 4);
    if (at + 8 + size > file.size()) return {};
    const auto body = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
    if (at == 0) {
      out.assign(file.begin(), body + static_cast<std::ptrdiff_t>(size));  // the header
    } else {
      if (size < 3 || !std::equal(std::begin(kEndOfTrack), std::end(kEndOfTrack),
                                  body + static_cast<std::ptrdiff_t>(size - 3)))
        return {};
      tracks.emplace_back(body, body + static_cast<std::ptrdiff_t>(size - 3));
    }
    at += 8 + size;
  }
  std::size_t once = 0;
  for (const auto& track : tracks) once += track.size() + 3;
  if (out.empty() || once == 0) return {};
  const std::size_t copies = std::max<std::size_t>(1, kWantedBytes / once);
  for (const auto& track : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    AppendSize(out, (track.size() + 3) * copies);
    for (std::size_t copy = 0; copy < copies; ++copy) {
      out.insert(out.end(), track.begin(), track.end());
      const uint8_t* closing = copy + 1 < copies ? kEmptyText : kEndOfTrack;
      out.insert(out.end(), closing, closing + 3);
    }
  }
  return out;
}

const ql::TSMFData* LongFile() {
  static const std::unique_ptr<ql::TSMFData> data = [] {
    std::ifstream in(QL_CORPUS_DIR "/real/schubert-d944-great.mid", std::ios::binary);
    const std::vector<uint8_t> bytes =
        RepeatedTracks({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    if (bytes.empty()) return std::unique_ptr<ql::TSMFData>();
    if (const char* path = std::getenv("QL_LONG_FILE"))
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    ql::TQLTSegRamStream input(ql::kSMFSegmentSize);
    input.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    input.Rewind();
    auto parsed = std::make_unique<ql::TSMFData>();
    ql::ReadMidiFile(*parsed, input);
    return parsed;
  }();
  return data.get();
}

void BM_ConvertLongFile(benchmark::State& state, bool readable) {
  const ql::TSMFData* data = LongFile();
  if (!data) {
    state.SkipWithError("the corpus piece is missing or unreadable");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<ql::TMusicScore> score;
    if (readable) {
      score = ql::ConvertReadable(*data);
    } else {
      ql::TImportInstructionList instructions;
      ql::BuildImportInstructions(*data, true, 16, instructions);
      score = ql::ConvertToNotation(*data, instructions);
    }
    benchmark::DoNotOptimize(score.get());
  }
}
BENCHMARK_CAPTURE(BM_ConvertLongFile, exact, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLongFile, readable, true)->Unit(benchmark::kMillisecond);

}  // namespace
