// Performing whole songs of 64 staffs of mixed items: generating the event buffer, and
// following the song position through the score in 10-tick steps as playback does. Two
// sizes, so that the cost per item can be compared (both must stay linear in the items).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "mixed_items.h"
#include "perform/score_player.h"
#include "session/song_buffer.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

namespace {

constexpr int kStaffs = 64;
constexpr int kSeekStep = 10;

struct TBenchSong {
  std::unique_ptr<ql::TMusicScore> Score;
  long long Items = 0;  // as stored, both boundary bar lines of each staff left out
};

// Written to a file and loaded once per size for the whole run, then audited by a first
// Attach, so that the timed loops see the song as the player has it after opening it.
TBenchSong* Song(int itemsPerStaff) {
  static std::map<int, TBenchSong> songs;
  TBenchSong& song = songs[itemsPerStaff];
  if (!song.Score) {
    ql::test::TSongSpec spec;
    for (int s = 0; s < kStaffs; ++s) {
      ql::test::TStaffSpec staff;
      staff.Name = "Staff " + std::to_string(s + 1);
      staff.Channel = s % 16;
      staff.Device = s / 16;
      staff.Items = ql::test::MixedItems(15, itemsPerStaff, static_cast<unsigned>(s + 1));
      spec.Staffs.push_back(staff);
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ql-perform-bench-" + std::to_string(::getpid()) + "-" +
                               std::to_string(itemsPerStaff) + ".qlc"))
                                 .string();
    ql::test::WriteFile(path, ql::test::WriteSong(spec));
    ql::TLoadInfo info;
    song.Score = ql::LoadSong(path.c_str(), info);
    std::remove(path.c_str());
    if (!song.Score || info.Status != ql::kLoadComplete) return nullptr;
    for (const auto& staff : song.Score->Staffs) song.Items += staff->ItemCount() - 2;
    ql::TScoreMidiPlayer player;
    player.Attach(song.Score.get());
  }
  return &song;
}

void BM_Generate(benchmark::State& state) {
  TBenchSong* song = Song(static_cast<int>(state.range(0)));
  if (!song) {
    state.SkipWithError("the song did not load completely");
    return;
  }
  const auto songBuffer = ql::NewSongBuffer();
  ql::TMidiSongEventBuf& buffer = *songBuffer;
  for (auto _ : state) {
    ql::PerformScore(*song->Score, buffer);
    benchmark::DoNotOptimize(buffer.Count());
  }
  state.SetItemsProcessed(state.iterations() * song->Items);
  state.counters["events"] = buffer.Count();
  state.counters["overflow"] = buffer.Overflowed() ? 1 : 0;
  state.counters["events_per_s"] = benchmark::Counter(
      static_cast<double>(buffer.Count()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Generate)
    ->ArgName("items_per_staff")
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// The tick at which every staff has ended, found by seeking as playback does.
int SongEnd(ql::TMusicScore& score) {
  ql::TScoreMidiPlayer player;
  player.Attach(&score);
  for (int ticks = 0;; ticks += kSeekStep) {
    player.Seek(ticks);
    bool ended = true;
    for (int s = 0; s < player.StaffCount() && ended; ++s)
      ended = player.CurrentPosition(s).first == -1;
    if (ended) return ticks;
  }
}

void BM_SeekWholeSong(benchmark::State& state) {
  TBenchSong* song = Song(static_cast<int>(state.range(0)));
  if (!song) {
    state.SkipWithError("the song did not load completely");
    return;
  }
  const int end = SongEnd(*song->Score);
  ql::TScoreMidiPlayer player;
  for (auto _ : state) {
    player.Attach(song->Score.get());
    for (int ticks = 0; ticks <= end; ticks += kSeekStep)
      benchmark::DoNotOptimize(player.Seek(ticks));
  }
  state.SetItemsProcessed(state.iterations() * song->Items);
  state.counters["song_ticks"] = end;
  const int steps = end / kSeekStep + 1;
  state.counters["steps"] = steps;
}
BENCHMARK(BM_SeekWholeSong)
    ->ArgName("items_per_staff")
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
