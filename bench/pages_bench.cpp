// Pages: the largest piece of the corpus laid out on A4 and written as a PDF (its MIDI file
// read and converted first, as render does), the layout alone, and one repaint of the
// window's wrapped view while playing: the highlight moved on and the 1600 x 1000 view drawn.
// MuseScore's time for the same PDF is taken by hand: mscore3 -o the-album.pdf the-album.mid.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <string>

#include "corpus_album.h"
#include "display/page_layout.h"
#include "display/page_score_view.h"
#include "display/qt/music_font_files.h"
#include "display/qt/page_targets.h"
#include "display/qt/qt_draw_context.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "offscreen_application.h"
#include "perform/score_player.h"
#include "session/open_file.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

bool EnsureApplication() {
  OffscreenApplication<QGuiApplication>();
  ql::InstallQtDrawDevice();
  return ql::RegisterMusicFont();
}

bool Ready(benchmark::State& state) {
  if (!EnsureApplication()) {
    state.SkipWithError("the music font was not found");
    return false;
  }
  if (Album().empty()) {
    state.SkipWithError("the shared corpus (the-album.mid) is not beside the checkout");
    return false;
  }
  return true;
}

void BM_PdfOfTheAlbum(benchmark::State& state) {
  if (!Ready(state)) return;
  int pages = 0;
  for (auto _ : state) {
    ql::TOpenedFile opened = ql::OpenFile(Album().string());
    ql::TStaffColorHandles colors;
    ql::TScoreViewState view(*opened.Score, colors, kWidth, kHeight);
    view.StaffLabels = true;
    view.FillGroup(view.FirstStaffGroup());
    const ql::TPageSetup setup = *ql::PageSetupFor("a4", false);
    const ql::TPagedScore layout = ql::LayOutPagesForPaper(view, setup);
    const QByteArray pdf = ql::RenderPdf(
        layout.PageCount, setup, QStringLiteral("The Album"),
        [&](int page, ql::TDrawContext& draw) { ql::PaintPage(view, layout, page, draw); });
    benchmark::DoNotOptimize(pdf.size());
    pages = layout.PageCount;
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PdfOfTheAlbum)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageLayoutOfTheAlbum(benchmark::State& state) {
  if (!Ready(state)) return;
  ql::TOpenedFile opened = ql::OpenFile(Album().string());
  ql::TStaffColorHandles colors;
  ql::TScoreViewState view(*opened.Score, colors, kWidth, kHeight);
  view.StaffLabels = true;
  view.FillGroup(view.FirstStaffGroup());
  const ql::TPageSetup setup = *ql::PageSetupFor("a4", false);
  for (auto _ : state) benchmark::DoNotOptimize(ql::LayOutPagesForPaper(view, setup).PageCount);
}
BENCHMARK(BM_PageLayoutOfTheAlbum)->Unit(benchmark::kMillisecond)->Iterations(3);

// The wrapped view of the album's first group, played from the start: each step moves the
// performer a sixteenth on and repaints the whole view, as the window does.
void BM_PageViewRepaintWhilePlaying(benchmark::State& state) {
  if (!Ready(state)) return;
  ql::TOpenedFile opened = ql::OpenFile(Album().string());
  ql::TStaffColorHandles colors;
  ql::TPageScoreView view(*opened.Score, colors);
  view.Trim = ql::InkedBox;
  view.Resize(kWidth, kHeight);
  ql::TScoreMidiPlayer player;
  player.Attach(opened.Score.get());
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  int ticks = 0;
  for (auto _ : state) {
    ticks += 48;
    player.Seek(ticks);
    view.Follow(player);
    image.fill(Qt::white);
    QPainter painter(&image);
    ql::TQtDrawContext context(&painter);
    view.Paint(context, 0, kHeight);
  }
}
BENCHMARK(BM_PageViewRepaintWhilePlaying)->Unit(benchmark::kMillisecond);

}  // namespace
