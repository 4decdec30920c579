// Reading and merging a generated MIDI file of 16 tracks, from memory and, as the player
// opens it, from a file. The sizes show whether the time grows in step with the file;
// from about 3 MB on, the file holds more events than the song buffer takes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "midifile/merge_tracks.h"
#include "midifile/smf_data.h"
#include "streams/file_stream.h"
#include "streams/seg_ram_stream.h"

namespace {

// Writes the low bytes of v, highest first, as MIDI file headers and lengths need: 480 in two
// bytes comes out as 0x01 0xE0.
void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

// Notes with running status and a controller now and then, about size bytes in all.
std::vector<uint8_t> MakeFile(std::size_t size, int tracks) {
  std::vector<uint8_t> file{'M', 'T', 'h', 'd'};
  // The header's length field covers the six bytes after it: format 1, the track count and 480
  // ticks to the quarter note.
  PutBig(file, 6, 4);
  PutBig(file, 1, 2);
  PutBig(file, static_cast<uint32_t>(tracks), 2);
  PutBig(file, 480, 2);
  const std::size_t perTrack = size / static_cast<std::size_t>(tracks);
  for (int t = 0; t < tracks; ++t) {
    std::vector<uint8_t> body;
    uint32_t i = 0;
    // One pass adds at most 8 bytes, so the events stay below perTrack; the end of track and the
    // 8-byte chunk header come on top, which is why the file only roughly matches size.
    while (body.size() + 8 < perTrack) {
      // The controller replaces the running status, so the note-on status has to be written again
      // after it. As i starts at 0, each track also opens with a status byte. The track number
      // fills the channel nibble, which limits tracks to 16.
      if (i % 64 == 0) {
        body.insert(body.end(), {0x00, static_cast<uint8_t>(0xB0 | t), 7, 100});
        body.insert(body.end(), {0x00, static_cast<uint8_t>(0x90 | t)});
        body.insert(body.end(), {static_cast<uint8_t>(40 + i % 40), 90});
      } else {
        // Three bytes with no status: the delta time, key and velocity. A delta of 60 is below 128
        // and so fits one byte.
        body.insert(body.end(),
                    {static_cast<uint8_t>(i % 3 == 0 ? 60 : 0), static_cast<uint8_t>(40 + i % 40),
                     static_cast<uint8_t>(i % 2 ? 0 : 90)});
      }
      ++i;
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The length precedes the events, so they are gathered in body first.
    PutBig(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

void ReadAndMerge(benchmark::State& state) {
  const std::vector<uint8_t> file = MakeFile(static_cast<std::size_t>(state.range(0)), 16);
  ql::TQLTSegRamStream memory(ql::kSMFSegmentSize);
  memory.Write(file.data(), static_cast<uint32_t>(file.size()));
  ql::TMidiSongEventBuf song(16);
  song.Allocate(16);
  for (auto _ : state) {
    // Writing and each earlier read leave the stream's position moved, so every pass starts by
    // going back.
    memory.Rewind();
    ql::TSMFData data;
    ql::ReadMidiFile(data, memory);
    ql::MergeTracks(data, song);
    // Count makes the buffer settle, so that work is timed too.
    benchmark::DoNotOptimize(song.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}
BENCHMARK(ReadAndMerge)->Arg(1 << 20)->Arg(10 << 20)->Arg(40 << 20)->Unit(benchmark::kMillisecond);

void ReadAndMergeFile(benchmark::State& state) {
  const std::vector<uint8_t> file = MakeFile(static_cast<std::size_t>(state.range(0)), 16);
  const std::string path =
      (std::filesystem::temp_directory_path() / "ql_midi_file_bench.mid").string();
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
      if (out != nullptr) std::fclose(out);
      state.SkipWithError("cannot write the file");
      return;
    }
    // Closing flushes the bytes before the timed loop opens the file by its path.
    std::fclose(out);
  }
  ql::TMidiSongEventBuf song(16);
  song.Allocate(16);
  for (auto _ : state) {
    // Opened anew in each pass, so the opening is part of the figure.
    ql::TQLTFStream input(ql::kStreamRead | ql::kStreamShareRead, path.c_str());
    ql::TSMFData data;
    ql::ReadMidiFile(data, input);
    ql::MergeTracks(data, song);
    benchmark::DoNotOptimize(song.Count());
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}
BENCHMARK(ReadAndMergeFile)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Arg(40 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
