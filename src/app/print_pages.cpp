/*
 * Turns groups of a score into pages and paints them on a printer or into a PDF. Each group has
 * its own view and page set, and callers see them as one run of pages counted from 0. The layout
 * must match the paper before pages are counted or painted: the constructor lays out once, and
 * Print does so again when the printer's paper differs.
 */
#include "app/print_pages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <cstring>

#include "display/qt/page_targets.h"
#include "notation/score.h"
#include "platform/text_encoding.h"

namespace ql {

TPrintedSong::TPart::TPart(TMusicScore& score, const TStaffColorHandles& colors,
                           const std::string& group)
    : View(score, colors, 0, 0) {
  View.StaffLabels = true;
  // A group that cannot be filled is replaced by the score's first one.
  if (!View.FillGroup(group)) View.FillGroup(View.FirstStaffGroup());
}

TPrintedSong::TPrintedSong(TMusicScore& score, const std::vector<std::string>& groups,
                           const TPageSetup& setup) {
  for (const std::string& group : groups)
    Parts.push_back(std::make_unique<TPart>(score, Colors, group));
  LayOut(setup);
}

void TPrintedSong::LayOut(const TPageSetup& setup) {
  Setup = setup;
  int number = 1;
  for (const std::unique_ptr<TPart>& part : Parts) {
    part->View.ViewWidth = setup.TextWidth();
    part->Pages = LayOutPagesForPaper(part->View, setup, number);
    // After a part of 3 pages that starts at 1, the next part starts at 4.
    number += part->Pages.PageCount;
  }
}

int TPrintedSong::PageCount() const {
  int count = 0;
  for (const std::unique_ptr<TPart>& part : Parts) count += part->Pages.PageCount;
  return count;
}

void TPrintedSong::PaintPage(int page, TDrawContext& draw) {
  for (const std::unique_ptr<TPart>& part : Parts) {
    // With parts of 3 and 2 pages, page 4 becomes page 1 of the second part. A page past the end
    // paints nothing.
    if (page < part->Pages.PageCount) {
      // The qualifier is needed because the member of the same name hides the free function.
      ql::PaintPage(part->View, part->Pages, page, draw);
      return;
    }
    page -= part->Pages.PageCount;
  }
}

TPageSetup PaperOf(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const bool letter = layout.pageSize().id() == QPageSize::Letter;
  // Both names must stay ones that PageSetupFor knows, since its result is dereferenced.
  return *PageSetupFor(letter ? "letter" : "a4", layout.orientation() == QPageLayout::Landscape);
}

bool TPrintedSong::Print(QPrinter& printer) {
  const TPageSetup setup = PaperOf(printer);
  // The new layout stays in place, so a later Pdf call uses this paper as well.
  if (setup.Width != Setup.Width || setup.Height != Setup.Height) LayOut(setup);
  // The layout keeps its own margins: the printer's would shrink the page twice.
  printer.setFullPage(true);
  return PaintPages(printer, PageCount(), Setup,
                    [this](int page, TDrawContext& draw) { PaintPage(page, draw); });
}

QByteArray TPrintedSong::Pdf() {
  if (Parts.empty()) return {};
  const TMusicScore& score = *Parts.front()->View.Score;
  const QString title = QString::fromStdString(
      TextToUtf8(std::string(score.Title, strnlen(score.Title, sizeof score.Title))));
  return RenderPdf(PageCount(), Setup, title,
                   [this](int page, TDrawContext& draw) { PaintPage(page, draw); });
}

}  // namespace ql
