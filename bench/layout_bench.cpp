// One repaint of a score view after a move: the line laid out, aligned and drawn onto an
// image, for a 1600-pixel view of a 16-staff score of mixed music.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "display/music_fonts.h"
#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/score_layout.h"
#include "display/staff_colors.h"
#include "mixed_items.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "song_writer.h"
#include "songfile/song_reader.h"

namespace {

constexpr int kStaffs = 16;
constexpr int kItemsPerStaff = 2000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

std::unique_ptr<ql::TMusicScore> MixedScore() {
  ql::test::TSongSpec song;
  for (int s = 0; s < kStaffs; ++s) {
    ql::test::TStaffSpec staff;
    staff.Name = "Staff " + std::to_string(s + 1);
    staff.Items = ql::test::MixedItems(15, kItemsPerStaff, static_cast<unsigned>(s + 1));
    song.Staffs.push_back(staff);
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ql-layout-bench-" + std::to_string(::getpid()) + ".qlc"))
                               .string();
  ql::test::WriteFile(path, ql::test::WriteSong(song));
  ql::TLoadInfo info;
  auto score = ql::LoadSong(path.c_str(), info);
  std::remove(path.c_str());
  if (score) ql::AuditScore(*score, true);
  return score;
}

// One application for the run, never destroyed: Qt's own globals go first at exit.
void EnsureApplication() {
  static QGuiApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "layout_bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// state.range(0): the tick position of the view's left edge.
void BM_LayoutAndDrawLine(benchmark::State& state) {
  EnsureApplication();
  ql::InstallQtDrawDevice();
  if (!ql::RegisterMusicFont()) {
    state.SkipWithError("the music font was not found");
    return;
  }
  auto score = MixedScore();
  if (!score) {
    state.SkipWithError("the generated song did not load");
    return;
  }
  const ql::TStaffColorHandles colors;
  ql::TMusicFonts painter(score->Fonts, 8, colors);
  ql::TScoreDrawInfo info(*score, painter);
  ql::FillGroup(*score, info, "Standard", 25000);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const int ticks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter qpainter(&image);
    ql::TQtDrawContext draw(&qpainter);
    painter.AcquireMeasureDC();
    info.LayoutLine(ticks, kWidth);
    info.AlignStaffs();
    painter.ReleaseMeasureDC();
    const int x0 = 24 - info.Shown(0).ItemX(info.Shown(0).ItemAtTicks(ticks));
    painter.BeginDrawing(draw);
    info.DrawScoreLine(ql::TClip{0, kWidth}, x0, 0);
    painter.EndDrawing();
    qpainter.end();
    benchmark::DoNotOptimize(image.bits());
  }
  ql::InstallDrawDevice(nullptr);
}
BENCHMARK(BM_LayoutAndDrawLine)->Arg(0)->Arg(768 * 200)->Unit(benchmark::kMillisecond);

}  // namespace
