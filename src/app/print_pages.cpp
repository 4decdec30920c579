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

TPrintedSong::TPrintedSong(TMusicScore& score, const std::string& group, const TPageSetup& setup)
    : View(score, Colors, setup.TextWidth(), setup.Height) {
  View.StaffLabels = true;
  if (!View.FillGroup(group)) View.FillGroup(View.FirstStaffGroup());
  LayOut(setup);
}

void TPrintedSong::LayOut(const TPageSetup& setup) {
  Pages = LayOutPagesForPaper(View, setup);
}

TPageSetup PaperOf(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const bool letter = layout.pageSize().id() == QPageSize::Letter;
  return *PageSetupFor(letter ? "letter" : "a4", layout.orientation() == QPageLayout::Landscape);
}

bool TPrintedSong::Print(QPrinter& printer) {
  const TPageSetup setup = PaperOf(printer);
  if (setup.Width != Pages.Setup.Width || setup.Height != Pages.Setup.Height) LayOut(setup);
  // The layout keeps its own margins: the printer's would shrink the page twice.
  printer.setFullPage(true);
  return PaintPages(printer, Pages.PageCount, Pages.Setup,
                    [this](int page, TDrawContext& draw) { PaintPage(View, Pages, page, draw); });
}

QByteArray TPrintedSong::Pdf() {
  const TMusicScore& score = *View.Score;
  const QString title = QString::fromStdString(
      TextToUtf8(std::string(score.Title, strnlen(score.Title, sizeof score.Title))));
  return RenderPdf(Pages.PageCount, Pages.Setup, title,
                   [this](int page, TDrawContext& draw) { PaintPage(View, Pages, page, draw); });
}

}  // namespace ql
