// render FILE OUT.pdf, or OUT.png|OUT.svg --pages: the song's staff group as pages of paper.
#include "cli/render_pages.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "display/qt/page_targets.h"
#include "display/qt/render_targets.h"
#include "display/score_view_state.h"
#include "notation/score.h"
#include "platform/output_file.h"
#include "platform/text_encoding.h"

namespace ql::cli {

namespace {

// Output goes through Open, Write and Commit in that order, and the first step to fail skips the
// rest. The reason is printed here, so callers only turn false into an exit code.
bool WriteWhole(const std::string& path, const QByteArray& bytes) {
  TOutputFile out;
  if (!out.Open(path) || !out.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
      !out.Commit()) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", path.c_str(), out.Error().c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string PageFileName(const std::string& out, int page) {
  // A dot counts as the start of an extension only after the last slash: "out/song.png" with page
  // 2 gives "out/song-2.png", while "v1.2/song" gives "v1.2/song-2".
  const std::size_t dot = out.find_last_of('.');
  const std::size_t slash = out.find_last_of('/');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExtension ? out.substr(0, dot) : out;
  const std::string extension = hasExtension ? out.substr(dot) : std::string();
  return stem + "-" + std::to_string(page) + extension;
}

int RenderPages(TScoreViewState& view, const std::string& in, const std::string& out,
                TPagesOutput kind, const TPageSetup& setup) {
  // The layout is made once, and the painter below captures it by reference, so both must outlive
  // every render call.
  const TPagedScore pages = LayOutPagesForPaper(view, setup);
  const auto paintPage = [&](int page, TDrawContext& draw) { PaintPage(view, pages, page, draw); };
  if (kind == TPagesOutput::Pdf) {
    const TMusicScore& score = *view.Score;
    // The length is bounded by the size of the field, so a title that fills it with no terminating
    // zero is not read past its end.
    const QString title = QString::fromStdString(
        TextToUtf8(std::string(score.Title, strnlen(score.Title, sizeof score.Title))));
    const QByteArray pdf = RenderPdf(pages.PageCount, setup, title, paintPage);
    if (pdf.isEmpty()) {
      std::fprintf(stderr, "qlplayer-cli: %s: the document cannot be made\n", out.c_str());
      return kExitUnusable;
    }
    return WriteWhole(out, pdf) ? kExitOk : kExitUnusable;
  }
  // Every page's name is checked before the first is written, so that none replaces the song.
  std::vector<std::string> names;
  // Names count pages from 1 but are stored from index 0, so names[0] belongs to page 1; the
  // painting loop below counts from 0 and relies on this.
  for (int page = 1; page <= pages.PageCount; ++page) {
    names.push_back(PageFileName(out, page));
    if (SameFile(names.back(), in)) {
      std::fprintf(stderr, "qlplayer-cli render: %s would replace the song it is made from\n",
                   names.back().c_str());
      return kExitUsage;
    }
  }
  // Each picture is written before the next is rendered, so a failure on the third page leaves the
  // first two files on disk.
  for (int page = 0; page < pages.PageCount; ++page) {
    const auto paint = [&](TDrawContext& draw) { paintPage(page, draw); };
    const QByteArray picture = kind == TPagesOutput::SvgPages
                                   ? RenderSvg(setup.Width, setup.Height, paint)
                                   : RenderPng(setup.Width, setup.Height, paint);
    const std::string& name = names[static_cast<std::size_t>(page)];
    if (picture.isEmpty()) {
      std::fprintf(stderr, "qlplayer-cli: %s: the picture cannot be made\n", name.c_str());
      return kExitUnusable;
    }
    if (!WriteWhole(name, picture)) return kExitUnusable;
  }
  return kExitOk;
}

}  // namespace ql::cli
