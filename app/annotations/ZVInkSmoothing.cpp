#include "ZVInkSmoothing.h"

#include <cmath>

namespace YExtensions {

namespace {

qreal dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

bool lastSegmentIsCurve(const QPainterPath& path)
{
    const int n = path.elementCount();
    return n >= 4 && path.elementAt(n - 3).type == QPainterPath::CurveToElement;
}

// End point of the segment before the last one (a curve occupies three raw elements).
QPointF pointBeforeLast(const QPainterPath& path)
{
    const int n = path.elementCount();
    return path.elementAt(lastSegmentIsCurve(path) ? n - 4 : n - 2);
}

} // namespace

void addPoint(QPointF p, QPainterPath& path)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return;
    const int raw = path.elementCount();
    if (raw == 0) {
        path.moveTo(p);
        return;
    }
    const QPointF b = path.elementAt(raw - 1);
    if (p == b)
        return;
    if (raw == 1) {
        path.lineTo(p);
        return;
    }

    const QPointF a = pointBeforeLast(path);
    const QPointF d = p - a;
    const qreal u = std::abs(dot(d, b - a));
    const qreal v = std::abs(dot(d, p - b));
    const qreal s = u + v;
    const qreal f = s > 0 ? 1.0 / (3.0 * s) : 0.0;
    const QPointF incoming = b - (u * f) * d;

    if (lastSegmentIsCurve(path)) {
        path.setElementPositionAt(raw - 2, incoming.x(), incoming.y());
    } else if (raw == 2) {
        // A move and one straight segment: the straight start becomes a curve so it can bend.
        QPainterPath rebuilt;
        rebuilt.moveTo(a);
        rebuilt.cubicTo(a, incoming, b);
        path = rebuilt;
    }
    path.cubicTo(b + (v * f) * d, p, p);
}

} // namespace YExtensions
