#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <Qt>

#include <optional>
#include <string_view>

#include "display/draw_context.h"

class QPaintDevice;
class QPainter;

namespace ql {

// Text as Qt's own text drawing shapes it: the glyphs of each font it falls to, placed
// from the origin on the baseline. Drawing these runs on a raster device puts the same
// pixels where drawing the text would, without shaping it again.
struct TShapedText {
  QList<QGlyphRun> Runs;
  int Ascent = 0;  // of the font asked for, as the text's top is found from its baseline
};

// What a text comes to in a font, each part worked out the first time it is needed.
struct TTextForms {
  std::optional<TSize> Extent;
  std::optional<TShapedText> Shaped;
  std::optional<QRectF> Ink;  // the glyphs' bounds, from the origin on the baseline
};

// The forms of text (the model's, as TextToUtf8 reads it) in the font desc on device (null: the
// screen's measure) in the given direction. A score measures and draws the same few glyphs and
// words again and again, so the forms are kept for the process, up to a bound, and thrown away when
// the application's fonts change or the application ends. Only for the application's own
// thread; anywhere else it is null and the caller works the text out itself.
TTextForms* CachedText(const TFontDesc& desc, const QPaintDevice* device,
                       Qt::LayoutDirection direction, std::string_view text);

// Shapes text in font (the Qt form of the desc) as the painter would draw it.
TShapedText ShapeText(const QFont& font, QPainter& painter, std::string_view text);

}  // namespace ql
