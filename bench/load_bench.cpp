// Loading whole songs: 64 staffs of mixed items, plain and compressed, at two sizes so
// that the cost per item can be compared (loading must stay linear).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "mixed_items.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

namespace {

constexpr int kStaffs = 64;

// The generated songs, removed when the run ends.
struct TBenchFiles {
  std::map<std::pair<int, bool>, std::string> Paths;
  ~TBenchFiles() {
    for (const auto& entry : Paths) std::remove(entry.second.c_str());
  }
};

// One file per size and form, written once for the whole run.
const std::string& SongFile(int itemsPerStaff, bool compressed) {
  static TBenchFiles files;
  auto& path = files.Paths[{itemsPerStaff, compressed}];
  if (path.empty()) {
    ql::test::TSongSpec song;
    for (int s = 0; s < kStaffs; ++s) {
      ql::test::TStaffSpec staff;
      staff.Name = "Staff " + std::to_string(s + 1);
      staff.Items = ql::test::MixedItems(15, itemsPerStaff, static_cast<unsigned>(s + 1));
      song.Staffs.push_back(staff);
    }
    ql::test::Bytes bytes = ql::test::WriteSong(song);
    if (compressed) bytes = ql::test::CompressSong(bytes);
    path = (std::filesystem::temp_directory_path() /
            ("ql-load-bench-" + std::to_string(::getpid()) + "-" + std::to_string(itemsPerStaff) +
             (compressed ? "z" : "") + ".qlc"))
               .string();
    ql::test::WriteFile(path, bytes);
  }
  return path;
}

void BM_LoadSong(benchmark::State& state) {
  const int itemsPerStaff = static_cast<int>(state.range(0));
  const bool compressed = state.range(1) != 0;
  const std::string& path = SongFile(itemsPerStaff, compressed);
  long long items = 0;
  for (auto _ : state) {
    ql::TLoadInfo info;
    auto score = ql::LoadSong(path.c_str(), info);
    // Freeing the score is not part of loading it.
    state.PauseTiming();
    if (!score || info.Status != ql::kLoadComplete) {
      state.SkipWithError("the song did not load completely");
      return;
    }
    items = 0;
    for (const auto& staff : score->Staffs) items += staff->ItemCount() - 2;
    score.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
}
BENCHMARK(BM_LoadSong)
    ->ArgNames({"items_per_staff", "compressed"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
