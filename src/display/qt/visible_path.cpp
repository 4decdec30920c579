#include "display/qt/visible_path.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <vector>

namespace ql {

namespace {

// A piece straddling the edge of the area is cut in halves until it is this small; smaller
// pieces would save little ink and only multiply the segments.
constexpr qreal kSmallPiece = 32;
// Halving a segment this often leaves pieces far below a pixel even for coordinates near
// the limits of int.
constexpr int kMaxCuts = 40;

// A line (two points) or a cubic Bézier curve (four).
struct TSegment {
  bool Curve = false;
  std::array<QPointF, 4> P;

  QPointF Start() const { return P[0]; }
  QPointF End() const { return Curve ? P[3] : P[1]; }

  // A curve lies within the hull of its control points, so their box holds all of it.
  QRectF Bounds() const {
    const int n = Curve ? 4 : 2;
    qreal left = P[0].x(), right = left, top = P[0].y(), bottom = top;
    for (int i = 1; i < n; ++i) {
      left = std::min(left, P[i].x());
      right = std::max(right, P[i].x());
      top = std::min(top, P[i].y());
      bottom = std::max(bottom, P[i].y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
  }

  // The two halves, by de Casteljau's construction: together exactly the same curve.
  std::array<TSegment, 2> Halves() const {
    auto mid = [](QPointF a, QPointF b) { return (a + b) / 2; };
    if (!Curve) {
      const QPointF m = mid(P[0], P[1]);
      return {TSegment{false, {P[0], m}}, TSegment{false, {m, P[1]}}};
    }
    const QPointF p01 = mid(P[0], P[1]), p12 = mid(P[1], P[2]), p23 = mid(P[2], P[3]);
    const QPointF p012 = mid(p01, p12), p123 = mid(p12, p23);
    const QPointF m = mid(p012, p123);
    return {TSegment{true, {P[0], p01, p012, m}}, TSegment{true, {m, p123, p23, P[3]}}};
  }
};

// Gathers the pieces that can show into runs of pieces that join end to end.
class TPieceCollector {
 public:
  TPieceCollector(const QRectF& area, qreal margin) : Area(area), Margin(margin) {}

  void Add(const TSegment& segment, int cuts = 0) {
    const QRectF reach = segment.Bounds().adjusted(-Margin, -Margin, Margin, Margin);
    if (!reach.intersects(Area)) {
      Gap();
      return;
    }
    if (Area.contains(reach) || cuts >= kMaxCuts ||
        std::max(reach.width(), reach.height()) <= kSmallPiece + 2 * Margin) {
      Keep(segment);
      return;
    }
    for (const TSegment& half : segment.Halves()) Add(half, cuts + 1);
  }

  void Gap() {
    InRun = false;
    GapSeen = true;
  }

  // A closed path cut open somewhere: its last run goes on into its first, so that no new
  // subpath (and no cap) begins where the path had none.
  void JoinAroundIfClosed(bool closed) {
    if (closed && Runs.size() > 1 && FirstRunAtStart && InRun) {
      Runs.back().insert(Runs.back().end(), Runs.front().begin(), Runs.front().end());
      Runs.erase(Runs.begin());
    }
  }

  QPainterPath Path() const {
    QPainterPath path;
    for (const std::vector<TSegment>& run : Runs) {
      path.moveTo(run.front().Start());
      for (const TSegment& piece : run) {
        if (piece.Curve)
          path.cubicTo(piece.P[1], piece.P[2], piece.P[3]);
        else
          path.lineTo(piece.P[1]);
      }
    }
    return path;
  }

 private:
  void Keep(const TSegment& segment) {
    if (!InRun) {
      if (Runs.empty()) FirstRunAtStart = !GapSeen;
      Runs.emplace_back();
      InRun = true;
    }
    Runs.back().push_back(segment);
  }

  QRectF Area;
  qreal Margin;
  std::vector<std::vector<TSegment>> Runs;
  bool InRun = false;
  bool GapSeen = false;
  bool FirstRunAtStart = false;
};

}  // namespace

std::optional<QRectF> PaintableArea(const QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device) return std::nullopt;
  QRectF area(0, 0, device->width(), device->height());
  if (const QPaintEngine* engine = painter.paintEngine()) {
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) area &= QRectF(system.boundingRect());
  }
  bool invertible = false;
  const QTransform toLogical = painter.combinedTransform().inverted(&invertible);
  if (!invertible) return std::nullopt;
  area = toLogical.mapRect(area);
  if (painter.hasClipping()) area &= painter.clipBoundingRect();
  return area;
}

QPainterPath VisiblePart(const QPainterPath& path, const QRectF& area, qreal margin) {
  const QRectF reach = path.controlPointRect().adjusted(-margin, -margin, margin, margin);
  if (area.contains(reach)) return path;
  if (!reach.intersects(area)) return {};
  TPieceCollector pieces(area, margin);
  int subpaths = 0;
  QPointF current;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        if (++subpaths > 1) pieces.Gap();
        current = e;
        break;
      case QPainterPath::LineToElement:
        pieces.Add(TSegment{false, {current, e}});
        current = e;
        break;
      case QPainterPath::CurveToElement:
        if (i + 2 < path.elementCount()) {
          const QPointF c2 = path.elementAt(i + 1);
          const QPointF end = path.elementAt(i + 2);
          pieces.Add(TSegment{true, {current, e, c2, end}});
          current = end;
        }
        i += 2;
        break;
      case QPainterPath::CurveToDataElement:
        break;  // only ever after a CurveToElement, which takes it
    }
  }
  const bool closed =
      subpaths == 1 && path.elementCount() > 1 &&
      QPointF(path.elementAt(0)) == QPointF(path.elementAt(path.elementCount() - 1));
  pieces.JoinAroundIfClosed(closed);
  return pieces.Path();
}

}  // namespace ql
