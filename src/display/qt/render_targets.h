#pragma once

#include <QImage>

#include <functional>
#include <string>

#include "display/draw_context.h"

namespace ql {

using TPaintFunction = std::function<void(TDrawContext& draw)>;

// Paints onto a white image of the given size; the context measures on the image too.
QImage RenderImage(int width, int height, const TPaintFunction& paint);

// Paints as RenderImage does and saves the image as PNG; false when it cannot be written.
bool RenderPng(const std::string& path, int width, int height, const TPaintFunction& paint);

// Paints onto an SVG file of the given size in pixels, on a white background.
bool RenderSvg(const std::string& path, int width, int height, const TPaintFunction& paint);

}  // namespace ql
