#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>

#include <string_view>

#include "display/draw_context.h"

class QPainter;

namespace ql {

// Text as Qt's own text drawing shapes it: the glyphs of each font it falls to, placed
// from the origin on the baseline. Drawing these runs on a raster device puts the same
// pixels where drawing the text would, without shaping it again.
struct TShapedText {
  QList<QGlyphRun> Runs;
  int Ascent = 0;  // of the font asked for, as the text's top is found from its baseline
};

// The shaped form of text (Windows-1252) in font (the Qt form of desc) on the painter's
// device, shaped on first use. A score draws the same few glyphs and words again and again,
// so the forms are kept for the process: by font, device resolution and direction, up to a
// bound, and thrown away when the application's fonts change or the application ends. Only
// for the application's own thread; anywhere else it is null and the caller draws the text.
const TShapedText* ShapedText(const TFontDesc& desc, const QFont& font, QPainter& painter,
                              std::string_view text);

}  // namespace ql
