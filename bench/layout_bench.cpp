// One repaint of a score view after a move: the line laid out, aligned and drawn onto an
// image, for a 1600-pixel view of a 16-staff score of mixed music. The score ties each tied
// note to the next one, as written music does; a second score keeps the generator's ties to
// the next note at the same pitch however far away, ties thousands of pixels long such as
// damaged files can have.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "mixed_score.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "offscreen_application.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

namespace {

constexpr int kStaffs = 16;
constexpr int kItemsPerStaff = 2000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

void EnsureApplication() {
  OffscreenApplication<QGuiApplication>();
}

// The score and its view for the whole run.
struct TBenchView {
  explicit TBenchView(bool farTies)
      : Score(ql::bench::MixedScore(kStaffs, kItemsPerStaff, !farTies)) {
    if (!Score) return;
    Score->ViewStaffSpace = 8;
    State = std::make_unique<ql::TScoreViewState>(*Score, Colors, kWidth, kHeight);
    State->FillGroup("Standard");
  }
  // The view's relayout at ticks.
  void Relayout(int ticks) {
    State->MoveLeftEdge(ticks);
    State->Relayout();
  }
  void Paint(QImage& image) {
    image.fill(Qt::white);
    QPainter qpainter(&image);
    ql::TQtDrawContext draw(&qpainter);
    State->Paint(draw, ql::TClip{0, kWidth});
  }

  ql::TStaffColorHandles Colors;
  std::unique_ptr<ql::TMusicScore> Score;
  std::unique_ptr<ql::TScoreViewState> State;
};

TBenchView* View(benchmark::State& state) {
  EnsureApplication();
  ql::InstallQtDrawDevice();
  if (!ql::RegisterMusicFont()) {
    state.SkipWithError("the music font was not found");
    return nullptr;
  }
  static TBenchView writtenTies(false);
  static TBenchView farTies(true);
  TBenchView& view = state.range(1) ? farTies : writtenTies;
  if (!view.Score) state.SkipWithError("the generated song did not load");
  return view.Score ? &view : nullptr;
}

// state.range(0): the tick position of the view's left edge; state.range(1): 1 for the score
// with far ties.
void BM_LayoutAndDrawLine(benchmark::State& state) {
  TBenchView* view = View(state);
  if (!view) return;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const int ticks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    view->Relayout(ticks);
    view->Paint(image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_LayoutAndDrawLine)
    ->ArgsProduct({{0, 768 * 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The parts on their own: the relayout, and the paint of a line laid out once.
void BM_LayoutLineOnly(benchmark::State& state) {
  TBenchView* view = View(state);
  if (!view) return;
  for (auto _ : state) {
    view->Relayout(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(view->State->XOffset);
  }
}
BENCHMARK(BM_LayoutLineOnly)->ArgsProduct({{0, 768 * 200}, {0}})->Unit(benchmark::kMillisecond);

void BM_DrawLineOnly(benchmark::State& state) {
  TBenchView* view = View(state);
  if (!view) return;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  view->Relayout(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    view->Paint(image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_DrawLineOnly)->ArgsProduct({{0, 768 * 200}, {0, 1}})->Unit(benchmark::kMillisecond);

// The picture of one view saved as PNG: state.range(0) is the quality QImage::save takes
// (-1 Qt's default, zlib's level 6; higher is faster and larger); state.range(1) 1 saves
// the all-grey picture as a greyscale one, as render does. The "bytes" counter is the
// file's size.
void BM_EncodePng(benchmark::State& state) {
  TBenchView* view = View(state);
  if (!view) return;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  view->Relayout(0);
  view->Paint(image);
  QByteArray bytes;
  for (auto _ : state) {
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (state.range(1))
      image.convertToFormat(QImage::Format_Grayscale8)
          .save(&buffer, "PNG", static_cast<int>(state.range(0)));
    else
      image.save(&buffer, "PNG", static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EncodePng)->ArgsProduct({{-1, 50, 60}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
