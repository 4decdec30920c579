// A full audit of one staff of mixed items at three lengths; the audit walks forward only,
// so its cost must grow in step with the staff.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "mixed_items.h"
#include "notation/audit.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

namespace {

std::unique_ptr<ql::TMusicScore> StaffOf(int items) {
  ql::test::TSongSpec song;
  ql::test::TStaffSpec staff;
  staff.Items = ql::test::MixedItems(15, items, 5);
  song.Staffs.push_back(staff);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ql-audit-bench-" + std::to_string(::getpid()) + ".qlc"))
                               .string();
  ql::test::WriteFile(path, ql::test::WriteSong(song));
  ql::TLoadInfo info;
  auto score = ql::LoadSong(path.c_str(), info);
  std::remove(path.c_str());
  return score;
}

void BM_AuditStaff(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  auto score = StaffOf(items);
  if (!score || score->GetStaff(0)->ItemCount() != items + 2) {
    state.SkipWithError("the staff did not load");
    return;
  }
  for (auto _ : state) ql::AuditStaff(*score->GetStaff(0));
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_AuditStaff)->Arg(1000)->Arg(4000)->Arg(11998)->Unit(benchmark::kMicrosecond);

}  // namespace
