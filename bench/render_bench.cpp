// The render path of one view, file by file as a batch renders them: the layout and drawing
// of the first staff group of each example and of each real MIDI file of the corpus, then its
// PNG encoding. The encodings are measured over every filter and a few zlib settings, on the
// same pictures, to show why the writer's defaults are what they are; the file sizes are
// reported as counters.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/qt/render_targets.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "offscreen_application.h"
#include "platform/png_encoder.h"
#include "session/open_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

void EnsureApplication() {
  static const bool ready = [] {
    OffscreenApplication<QGuiApplication>();
    ql::InstallQtDrawDevice();
    return ql::RegisterMusicFont();
  }();
  (void)ready;
}

std::vector<std::string> InputFiles() {
  std::vector<std::string> files;
  for (const char* dir : {QL_EXAMPLES_DIR, QL_CORPUS_DIR "/real"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".qlc" || ext == ".mid") files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A file's score and view, as render sets it up.
struct TView {
  std::unique_ptr<ql::TMusicScore> Score;
  std::unique_ptr<ql::TScoreViewState> State;
};

const ql::TStaffColorHandles& Colors() {
  static const ql::TStaffColorHandles colors;
  return colors;
}

std::vector<TView>& Views() {
  static std::vector<TView> views = [] {
    EnsureApplication();
    std::vector<TView> made;
    for (const std::string& file : InputFiles()) {
      ql::TOpenedFile opened = ql::OpenFile(file);
      if (!opened.Opened() || !opened.Score) continue;
      TView view;
      view.Score = std::move(opened.Score);
      view.State = std::make_unique<ql::TScoreViewState>(*view.Score, Colors(), kWidth, kHeight);
      view.State->StaffLabels = true;
      if (view.Score->StaffCount() > 0) view.State->FillGroup(view.State->FirstStaffGroup());
      made.push_back(std::move(view));
    }
    return made;
  }();
  return views;
}

void Paint(TView& view, ql::TDrawContext& draw) {
  view.State->MoveLeftEdge(0);
  view.State->Relayout();
  view.State->Paint(draw, ql::TClip{0, kWidth});
}

// The pictures the encodings are measured on.
const std::vector<QImage>& Pictures() {
  static const std::vector<QImage> pictures = [] {
    std::vector<QImage> made;
    for (TView& view : Views())
      made.push_back(ql::RenderImage(kWidth, kHeight, [&](ql::TDrawContext& draw) {
                       Paint(view, draw);
                     }).convertToFormat(QImage::Format_Grayscale8));
    return made;
  }();
  return pictures;
}

// Layout, drawing and encoding as render does them, per file.
void BM_RenderPng(benchmark::State& state) {
  std::vector<TView>& views = Views();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (TView& view : views)
      bytes += static_cast<std::size_t>(ql::RenderPng(kWidth, kHeight, [&](ql::TDrawContext& draw) {
                                          Paint(view, draw);
                                        }).size());
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(views.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderPng)->Unit(benchmark::kMillisecond);

// Layout and drawing alone, onto the colour image render paints.
void BM_PaintOnly(benchmark::State& state) {
  std::vector<TView>& views = Views();
  for (auto _ : state)
    for (TView& view : views)
      benchmark::DoNotOptimize(
          ql::RenderImage(kWidth, kHeight, [&](ql::TDrawContext& draw) { Paint(view, draw); }));
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(views.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);

// The colour pictures render paints, tested for grey and encoded as grey.
void BM_EncodeFromColour(benchmark::State& state) {
  std::vector<QImage> pictures;
  for (const QImage& grey : Pictures())
    pictures.push_back(grey.convertToFormat(QImage::Format_RGB32));
  for (auto _ : state)
    for (const QImage& picture : pictures) {
      const ql::TPixelRows rows{picture.constBits(), picture.bytesPerLine(), picture.width(),
                                picture.height(), ql::TPixelLayout::Xrgb32};
      benchmark::DoNotOptimize(ql::EncodePng(rows, true));
    }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(pictures.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodeFromColour)->Unit(benchmark::kMillisecond);

// What render did before its own writer: the colour picture tested for grey and converted, then
// Qt's PNG writer at quality 50 (zlib level 4, libpng's adaptive filters).
void BM_QtPngWriter(benchmark::State& state) {
  std::vector<QImage> pictures;
  for (const QImage& grey : Pictures())
    pictures.push_back(grey.convertToFormat(QImage::Format_RGB32));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const QImage& picture : pictures) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (picture.allGray())
        picture.convertToFormat(QImage::Format_Grayscale8).save(&buffer, "PNG", 50);
      else
        picture.save(&buffer, "PNG", 50);
      bytes += static_cast<std::size_t>(png.size());
    }
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(pictures.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kB_per_file"] = static_cast<double>(bytes) / 1000.0 /
                                  static_cast<double>(std::max<std::size_t>(pictures.size(), 1));
}
BENCHMARK(BM_QtPngWriter)->Unit(benchmark::kMillisecond);

// Encoding alone: filter, zlib level, and whether zlib looks for runs only.
void BM_EncodePng(benchmark::State& state) {
  const std::vector<QImage>& pictures = Pictures();
  const ql::TPngSettings settings{static_cast<ql::TPngFilter>(state.range(0)),
                                  static_cast<int>(state.range(1)), state.range(2) != 0};
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const QImage& picture : pictures)
      bytes += ql::EncodePng({picture.constBits(), picture.bytesPerLine(), picture.width(),
                              picture.height(), ql::TPixelLayout::Grey8},
                             true, settings)
                   .size();
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(pictures.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kB_per_file"] = static_cast<double>(bytes) / 1000.0 /
                                  static_cast<double>(std::max<std::size_t>(pictures.size(), 1));
}
BENCHMARK(BM_EncodePng)
    ->ArgsProduct({{0, 1, 2}, {1, 4, 6}, {0, 1}})
    ->ArgNames({"filter", "level", "rle"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
