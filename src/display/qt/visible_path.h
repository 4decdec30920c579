#pragma once

#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace ql {

// The part of the painter's device that drawing can change (within the painter's clip and
// the engine's system clip, where they are set), in the painter's own coordinates; none
// when the painter's transform cannot be undone.
std::optional<QRectF> PaintableArea(const QPainter& painter);

// The pieces of path whose ink, reaching at most margin from the curve, can touch area.
// The pieces are the path's own segments, or exact parts of them (cut where they cross the
// edge of area), so that stroking the result puts the same ink inside area as stroking the
// path; a new subpath begins only where something outside was left out. The path itself
// comes back when all of it lies inside.
QPainterPath VisiblePart(const QPainterPath& path, const QRectF& area, qreal margin);

}  // namespace ql
