#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

#include "display/draw_context.h"

namespace ql {

using TPaintFunction = std::function<void(TDrawContext& draw)>;

// Paints onto a white image of the given size; the context measures on the image too.
QImage RenderImage(int width, int height, const TPaintFunction& paint);

// Paints as RenderImage does and encodes the image as PNG; empty when it cannot be made.
// The caller writes the bytes where they belong.
QByteArray RenderPng(int width, int height, const TPaintFunction& paint);

// Paints onto an SVG document of the given size in pixels, on a white background; empty
// when it cannot be made.
QByteArray RenderSvg(int width, int height, const TPaintFunction& paint);

}  // namespace ql
