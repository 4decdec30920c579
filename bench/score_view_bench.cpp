// The score view as it feels: one play-highlight update on a 16-staff view, one horizontal
// step (the line laid out again and the whole 1600 x 1000 view repainted), one zoom step;
// and the memory the view itself holds for a long converted MIDI file.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "corpus_album.h"
#include "display/qt/music_font_files.h"
#include "display/qt/widgets/score_view_widget.h"
#include "display/staff_colors.h"
#include "midifile/smf_data.h"
#include "mixed_score.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "offscreen_application.h"
#include "perform/score_player.h"
#include "session/open_file.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

// Bytes live on the heap, for the memory figure.

namespace {
std::atomic<long long> gLiveBytes{0};
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gLiveBytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

constexpr int kStaffs = 16;
constexpr int kItemsPerStaff = 2000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

bool EnsureApplication() {
  OffscreenApplication<QApplication>();
  return ql::RegisterMusicFont();
}

// A shown view of the 16-staff score whose drawing area is 1600 x 1000.
struct TBenchWidget {
  TBenchWidget() : Score(ql::bench::MixedScore(kStaffs, kItemsPerStaff, true)) {
    if (!Score) return;
    Score->ViewStaffSpace = 8;
    Widget = std::make_unique<ql::TScoreViewWidget>(*Score, Colors);
    Widget->resize(kWidth, kHeight);
    Widget->show();
    const QSize area = Widget->viewport()->size();
    Widget->resize(2 * kWidth - area.width(), 2 * kHeight - area.height());
    QApplication::processEvents();
  }
  ql::TStaffColorHandles Colors;
  std::unique_ptr<ql::TMusicScore> Score;
  std::unique_ptr<ql::TScoreViewWidget> Widget;
};

TBenchWidget* Shown(benchmark::State& state) {
  if (!EnsureApplication()) {
    state.SkipWithError("the music font was not found");
    return nullptr;
  }
  static TBenchWidget widget;
  if (!widget.Widget) state.SkipWithError("the generated song did not load");
  return widget.Widget ? &widget : nullptr;
}

// The performer moved on: every staff whose note changed is redrawn in the view's image and
// its boxes repainted. Play keeps within the first view's width (a jump is a horizontal
// step, measured below) and starts again from the top outside the timing.
void BM_HighlightUpdate(benchmark::State& state) {
  TBenchWidget* shown = Shown(state);
  if (!shown) return;
  ql::TStaticScoreView& view = shown->Widget->View();
  view.ScrollToTicks(0);
  const ql::TStaffDrawInfo& top = view.DrawInfo->Shown(0);
  int limit = 0;  // the time of the last item of the first staff in the view's left half
  for (int i = 0; i <= top.Staff->LastIndex() && top.IsNotAfterLine(i); ++i)
    if (view.XOffset + top.ItemX(i) < kWidth / 2) limit = top.TicksOfItem(i);
  ql::TScoreMidiPlayer player;
  player.Attach(shown->Score.get());
  int ticks = 0;
  long long staffsRedrawn = 0;
  for (auto _ : state) {
    // On to the next time any staff moves: every iteration is one update.
    do ticks += 24;
    while (!player.Seek(ticks) && ticks < limit);
    if (ticks >= limit) {
      state.PauseTiming();
      player.Attach(shown->Score.get());
      ticks = 0;
      QApplication::processEvents();
      state.ResumeTiming();
      continue;
    }
    for (int v = 0; v < view.ShownStaffCount(); ++v)
      staffsRedrawn += player.CurrentPosition(v) != player.LastPosition(v);
    view.RefreshHighlight(player);
    QApplication::processEvents();
  }
  state.counters["staffs_per_update"] =
      benchmark::Counter(static_cast<double>(staffsRedrawn), benchmark::Counter::kAvgIterations);
  state.counters["jumped"] = view.LeftCursor.ElapsedTicks > 0;
}
BENCHMARK(BM_HighlightUpdate)->Unit(benchmark::kMicrosecond);

// Right (a bar on): the line laid out from there and the whole view repainted and shown.
void BM_HorizontalStep(benchmark::State& state) {
  TBenchWidget* shown = Shown(state);
  if (!shown) return;
  ql::TStaticScoreView& view = shown->Widget->View();
  view.ScrollToTicks(0);
  for (auto _ : state) {
    if (view.LeftCursor.Index >= view.HorizontalMaximum() - 200) {
      state.PauseTiming();
      view.ScrollToTicks(0);
      QApplication::processEvents();
      state.ResumeTiming();
    }
    view.KeyDown(ql::TViewKey::Right, false);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_HorizontalStep)->Unit(benchmark::kMillisecond);

// A zoom step in or out: the group shown again at the new space, laid out and repainted.
void BM_ZoomStep(benchmark::State& state) {
  TBenchWidget* shown = Shown(state);
  if (!shown) return;
  ql::TStaticScoreView& view = shown->Widget->View();
  int step = 2;
  for (auto _ : state) {
    view.ZoomBy(step);
    QApplication::processEvents();
    step = -step;
  }
  view.SetZoom(8);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// The heap the view holds for a long converted MIDI file: its painter, layout and state,
// shown from the start and from the middle (the drawn image aside: width x height x 4).
void BM_ViewMemoryTheAlbum(benchmark::State& state) {
  if (!EnsureApplication()) {
    state.SkipWithError("the music font was not found");
    return;
  }
  const std::filesystem::path album = Album();
  if (album.empty()) {
    state.SkipWithError("the shared corpus (the-album.mid) is not beside the checkout");
    return;
  }
  ql::TOpenedFile opened = ql::OpenFile(album.string());
  if (!opened.Score) {
    state.SkipWithError("the-album.mid did not convert");
    return;
  }
  ql::TStaffColorHandles colors;
  long long bytes = 0;
  int staffs = 0;
  for (auto _ : state) {
    const long long before = gLiveBytes;
    auto view = std::make_unique<ql::TStaticScoreView>(*opened.Score, colors, kWidth, kHeight);
    view->Create();
    view->ScrollToTicks(opened.Score->Staffs.empty() ? 0 : 768 * 200);
    bytes = gLiveBytes - before;
    staffs = view->ShownStaffCount();
    benchmark::DoNotOptimize(view.get());
  }
  state.counters["view_bytes"] = static_cast<double>(bytes);
  state.counters["shown_staffs"] = staffs;
  state.counters["score_staffs"] = opened.Score->StaffCount();
}
BENCHMARK(BM_ViewMemoryTheAlbum)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
