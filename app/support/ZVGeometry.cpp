#include "ZVGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

qreal minX(const QRectF& r)
{
    return r.x();
}
qreal maxX(const QRectF& r)
{
    return r.x() + r.width();
}
qreal minY(const QRectF& r)
{
    return r.y();
}
qreal maxY(const QRectF& r)
{
    return r.y() + r.height();
}
qreal midX(const QRectF& r)
{
    return r.x() + r.width() / 2;
}
qreal midY(const QRectF& r)
{
    return r.y() + r.height() / 2;
}

// Lower and left edges inside, upper and right edges outside; an empty or inverted rectangle
// holds nothing.
bool containsPoint(const QRectF& r, QPointF p)
{
    return p.x() >= minX(r) && p.x() < maxX(r) && p.y() >= minY(r) && p.y() < maxY(r);
}

qreal roundedHalf(qreal value, bool roundUp)
{
    return roundUp ? std::ceil(value) : std::floor(value);
}

} // namespace

QPointF ZVClampPointToRect(QPointF p, const QRectF& r)
{
    // min/max rather than std::clamp: an inverted rectangle must not be undefined behaviour.
    return {std::min(std::max(p.x(), minX(r)), maxX(r)), std::min(std::max(p.y(), minY(r)), maxY(r))};
}

QRectF ZVConstrainRectToRect(const QRectF& r, const QRectF& c)
{
    QRectF out(r.x(), r.y(), std::min(r.width(), c.width()), std::min(r.height(), c.height()));
    if (minX(c) > minX(out))
        out.moveLeft(minX(c));
    else if (maxX(out) > maxX(c))
        out.moveLeft(maxX(c) - out.width());
    if (minY(c) > minY(out))
        out.moveTop(minY(c));
    else if (maxY(out) > maxY(c))
        out.moveTop(maxY(c) - out.height());
    return out;
}

QRectF ZVMoveRectIntoRect(const QRectF& r, const QRectF& c)
{
    const QRectF inside = ZVConstrainRectToRect(r, c);
    return QRectF(QPointF(minX(inside), maxY(inside) - r.height()), r.size());
}

QRectF ZVClampRectToRect(const QRectF& r, const QRectF& c)
{
    const qreal x0 = std::min(std::max(minX(r), minX(c)), maxX(c));
    const qreal x1 = std::max(std::min(maxX(r), maxX(c)), minX(c));
    const qreal y0 = std::min(std::max(minY(r), minY(c)), maxY(c));
    const qreal y1 = std::max(std::min(maxY(r), maxY(c)), minY(c));
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF ZVCenterSizeInRect(QSizeF s, bool roundUp, const QRectF& c)
{
    const qreal x = c.x() + (c.width() - s.width()) / 2;
    const qreal y = c.y() + roundedHalf((c.height() - s.height()) / 2, roundUp);
    return QRectF(QPointF(x, y), s);
}

QRectF ZVCenterRectVertically(const QRectF& c, qreal height, bool roundUp)
{
    return QRectF(c.x(), c.y() + roundedHalf((c.height() - height) / 2, roundUp), c.width(), height);
}

QRectF ZVCenterRectHorizontally(const QRectF& c, qreal width)
{
    return QRectF(c.x() + std::floor((c.width() - width) / 2), c.y(), width, c.height());
}

QRectF ZVCenterRectInRect(const QRectF& r, const QRectF& c)
{
    // The offset is rounded in single precision, as layouts on the original platform were.
    const float dx = std::floor(float((c.width() - r.width()) / 2));
    const float dy = std::floor(float((c.height() - r.height()) / 2));
    return QRectF(c.x() + dx, c.y() + dy, r.width(), r.height());
}

bool ZVPointNearSegment(QPointF p, QPointF a, QPointF b, qreal t)
{
    if (p.x() < std::min(a.x(), b.x()) - t || p.y() < std::min(a.y(), b.y()) - t || p.x() > std::max(a.x(), b.x()) + t
        || p.y() > std::max(a.y(), b.y()) + t)
        return false;
    const QPointF d = b - a;
    const qreal cross = (p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x();
    // Compared squared so that no division (and no zero-length special case) is needed.
    return cross * cross < (d.x() * d.x() + d.y() * d.y()) * t * t;
}

ZVResizeHandle ZVResizeHandleForPoint(QPointF p, qreal zone, const QRectF& r)
{
    if (!containsPoint(r.adjusted(-zone, -zone, zone, zone), p))
        return ZVResizeHandleNone;
    struct Candidate {
        QPointF centre;
        ZVResizeHandle handle;
    };
    const Candidate candidates[] = {
        {{maxX(r), minY(r)}, ZVResizeHandleMaxX | ZVResizeHandleMinY},
        {{maxX(r), maxY(r)}, ZVResizeHandleMaxX | ZVResizeHandleMaxY},
        {{minX(r), minY(r)}, ZVResizeHandleMinX | ZVResizeHandleMinY},
        {{minX(r), maxY(r)}, ZVResizeHandleMinX | ZVResizeHandleMaxY},
        {{maxX(r), midY(r)}, ZVResizeHandleMaxX},
        {{midX(r), minY(r)}, ZVResizeHandleMinY},
        {{midX(r), maxY(r)}, ZVResizeHandleMaxY},
        {{minX(r), midY(r)}, ZVResizeHandleMinX},
    };
    for (const Candidate& c : candidates) {
        const QRectF square(c.centre.x() - zone, c.centre.y() - zone, 2 * zone, 2 * zone);
        if (containsPoint(square, p))
            return c.handle;
    }
    return ZVResizeHandleNone;
}

int ZVCompareRectsTopDown(const QRectF& a, const QRectF& b)
{
    if (maxY(a) > maxY(b))
        return -1;
    if (maxY(b) > maxY(a))
        return 1;
    if (minX(b) > minX(a))
        return -1;
    if (minX(a) > minX(b))
        return 1;
    return 0;
}

QString ZVRectDescription(const QRectF& r)
{
    return QString::asprintf("{(%.0f, %.0f) (%.0f, %.0f)}", r.x(), r.y(), r.width(), r.height());
}

QPointF ZVPointSubtract(QPointF a, QPointF b)
{
    return a - b;
}
