#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "display/draw_context.h"
#include "display/page_layout.h"

class QPagedPaintDevice;

namespace ql {

// Draws one page (from 0) onto a context whose origin is the page's top left corner, in the
// layout's pixels.
using TPagePaintFunction = std::function<void(int page, TDrawContext& draw)>;

class TScoreViewState;

// The box of the pixels a picture of the system inks within the box given.
TRect InkedBox(const TRect& within, const TSystemPaint& paint);

// LayOutPages with the ink of text measured as an image would show it.
TPagedScore LayOutPagesForPaper(TScoreViewState& view, const TPageSetup& setup,
                                int firstNumber = 1);

// Paints the pages onto a paged device (a PDF writer, a printer), each page of the setup
// scaled to the device's page; false when the device cannot be painted on.
bool PaintPages(QPagedPaintDevice& device, int pageCount, const TPageSetup& setup,
                const TPagePaintFunction& paint);

// The pages as a PDF document of vector marks and embedded fonts, its text selectable, at the
// setup's paper size; empty when it cannot be made.
QByteArray RenderPdf(int pageCount, const TPageSetup& setup, const QString& title,
                     const TPagePaintFunction& paint);

}  // namespace ql
