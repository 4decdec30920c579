// contact_sheet OUT.png [--svg OUT.svg] [--space N]... [--width PX] [--crop X,Y,W,H] [--check]
//
// Draws every glyph role of the music font and the painter's composite marks at staff
// spaces 4, 8, 16 and 32 (or those given), so that a person can see at a glance whether
// the font puts each symbol where engraving puts it. --crop saves only part of the PNG, to
// look at one place closely; --check also tests the sheet's ink probes and lists the ones
// that fail.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRect>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "display/music_fonts.h"
#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/qt/render_targets.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: contact_sheet OUT.png [--svg OUT.svg] [--space N]... [--width PX] "
               "[--crop X,Y,W,H] [--check]\n");
  return 2;
}

bool HasInk(const QImage& image, const ql::TRect& box) {
  for (int y = std::max(box.Top, 0); y < std::min(box.Bottom, image.height()); ++y)
    for (int x = std::max(box.Left, 0); x < std::min(box.Right, image.width()); ++x)
      if (qGray(image.pixel(x, y)) < 160) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string png;
  std::string svg;
  std::vector<int> spaces;
  int width = 2400;
  bool check = false;
  QRect crop;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--svg" && i + 1 < argc)
      svg = argv[++i];
    else if (arg == "--space" && i + 1 < argc)
      spaces.push_back(std::atoi(argv[++i]));
    else if (arg == "--width" && i + 1 < argc)
      width = std::atoi(argv[++i]);
    else if (arg == "--crop" && i + 1 < argc) {
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &w, &h) != 4) return Usage();
      crop = QRect(x, y, w, h);
    } else if (arg == "--check")
      check = true;
    else if (!arg.empty() && arg[0] != '-' && png.empty())
      png = arg;
    else
      return Usage();
  }
  if (png.empty() || width < 200) return Usage();
  if (spaces.empty()) spaces = {4, 8, 16, 32};

  // A contact sheet needs no screen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ql::InstallQtDrawDevice();
  if (!ql::RegisterMusicFont() || !ql::TMusicFonts::MusicFontInstalled()) {
    std::fprintf(stderr, "contact_sheet: the music font %s was not found\n", ql::kMusicFontFile);
    return 1;
  }

  ql::TContactSheet sheet(spaces, width);
  auto paint = [&sheet](ql::TDrawContext& draw) { sheet.Draw(draw); };
  const QImage image = ql::RenderImage(sheet.Width(), sheet.Height(), paint);
  const QImage saved = crop.isEmpty() ? image : image.copy(crop);
  if (image.isNull() || !saved.save(QString::fromStdString(png), "PNG")) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", png.c_str());
    return 1;
  }
  if (!svg.empty()) {
    QFile file(QString::fromStdString(svg));
    const QByteArray document = ql::RenderSvg(sheet.Width(), sheet.Height(), paint);
    if (document.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(document) != document.size() || !file.flush()) {
      std::fprintf(stderr, "contact_sheet: cannot write %s\n", svg.c_str());
      return 1;
    }
  }
  if (!check) return 0;
  int failed = 0;
  for (const ql::TInkProbe& probe : sheet.Probes) {
    if (HasInk(image, probe.Box) == probe.Ink) continue;
    ++failed;
    std::printf("%s: %s at (%d,%d)-(%d,%d)\n", probe.What.c_str(), probe.Ink ? "no ink" : "ink",
                probe.Box.Left, probe.Box.Top, probe.Box.Right, probe.Box.Bottom);
  }
  std::printf("%zu probes, %d failed\n", sheet.Probes.size(), failed);
  return failed ? 1 : 0;
}
