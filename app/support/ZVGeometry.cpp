/*
 * Rectangle arithmetic without stored state: fitting one rectangle into another, centring, hit
 * testing and ordering. ZVMoveRectIntoRect builds on ZVConstrainRectToRect, and the handle search
 * builds on containsPoint. In page space bottom() is the upper edge, which several formulas here
 * depend on.
 */
#include "ZVGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// QRectF's left() and right() are the least and greatest x, top() and bottom() the least and
// greatest y: in page space (y upwards) top() is the lower edge.

// Lower and left edges inside, upper and right edges outside; an empty or inverted rectangle
// holds nothing.
bool containsPoint(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

qreal roundedHalf(qreal value, bool roundUp)
{
    // The value is negative when the content is larger than its container: -2.5 goes up to -2 or
    // down to -3.
    return roundUp ? std::ceil(value) : std::floor(value);
}

} // namespace

QPointF ZVClampPointToRect(QPointF p, const QRectF& r)
{
    // min/max rather than std::clamp: an inverted rectangle must not be undefined behaviour.
    return {std::min(std::max(p.x(), r.left()), r.right()), std::min(std::max(p.y(), r.top()), r.bottom())};
}

QRectF ZVConstrainRectToRect(const QRectF& r, const QRectF& c)
{
    // Shrinking comes first, so one move per axis is enough to satisfy both edges. With c from 0
    // to 100, an r at 90 of width 30 ends at 120 and is moved to 70.
    QRectF out(r.x(), r.y(), std::min(r.width(), c.width()), std::min(r.height(), c.height()));
    if (c.left() > out.left())
        out.moveLeft(c.left());
    else if (out.right() > c.right())
        out.moveLeft(c.right() - out.width());
    if (c.top() > out.top())
        out.moveTop(c.top());
    else if (out.bottom() > c.bottom())
        out.moveTop(c.bottom() - out.height());
    return out;
}

QRectF ZVMoveRectIntoRect(const QRectF& r, const QRectF& c)
{
    const QRectF inside = ZVConstrainRectToRect(r, c);
    // Hangs r's full height from the upper edge of the fitted rectangle. If c spans 0 to 100 and r
    // is 150 high, y becomes 100 - 150 = -50, so the excess sticks out below. When r fits, this is
    // just the fitted position.
    return QRectF(QPointF(inside.left(), inside.bottom() - r.height()), r.size());
}

QRectF ZVClampRectToRect(const QRectF& r, const QRectF& c)
{
    // Each edge is limited on both sides, so the width cannot turn negative when r misses a valid
    // c. An r from 120 to 150 against 0 to 100 gives x0 = x1 = 100.
    const qreal x0 = std::min(std::max(r.left(), c.left()), c.right());
    const qreal x1 = std::max(std::min(r.right(), c.right()), c.left());
    const qreal y0 = std::min(std::max(r.top(), c.top()), c.bottom());
    const qreal y1 = std::max(std::min(r.bottom(), c.bottom()), c.top());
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
    // Narrowing to float happens before the floor, so an offset of 2.99999999 becomes 3 and not 2.
    const float dy = std::floor(float((c.height() - r.height()) / 2));
    return QRectF(c.x() + dx, c.y() + dy, r.width(), r.height());
}

bool ZVPointNearSegment(QPointF p, QPointF a, QPointF b, qreal t)
{
    // The cross product below measures distance to the endless line, so points far beyond either
    // end have to be turned away here.
    if (p.x() < std::min(a.x(), b.x()) - t || p.y() < std::min(a.y(), b.y()) - t || p.x() > std::max(a.x(), b.x()) + t
        || p.y() > std::max(a.y(), b.y()) + t)
        return false;
    const QPointF d = b - a;
    // This is the distance to the line times the length of d. For a = (0, 0), b = (10, 0), p = (5,
    // 2) and t = 3 it is -20, and 400 < 100 * 9, so p is near. A distance of exactly t is not.
    const qreal cross = (p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x();
    // Compared squared so that no division (and no zero-length special case) is needed.
    return cross * cross < (d.x() * d.x() + d.y() * d.y()) * t * t;
}

ZVResizeHandle ZVResizeHandleForPoint(QPointF p, qreal zone, const QRectF& r)
{
    // The grown rectangle encloses the eight handle squares, so a point outside it can skip the
    // search.
    if (!containsPoint(r.adjusted(-zone, -zone, zone, zone), p))
        return ZVResizeHandleNone;
    struct Candidate {
        QPointF centre;
        ZVResizeHandle handle;
    };
    // The first match wins, so the order is part of the result. In a 4 by 4 rectangle at the
    // origin with zone 5, the point (2, 2) lies in all eight squares and gets MaxX with MinY.
    const Candidate candidates[] = {
        {{r.right(), r.top()}, ZVResizeHandleMaxX | ZVResizeHandleMinY},
        {{r.right(), r.bottom()}, ZVResizeHandleMaxX | ZVResizeHandleMaxY},
        {{r.left(), r.top()}, ZVResizeHandleMinX | ZVResizeHandleMinY},
        {{r.left(), r.bottom()}, ZVResizeHandleMinX | ZVResizeHandleMaxY},
        {{r.right(), r.center().y()}, ZVResizeHandleMaxX},
        {{r.center().x(), r.top()}, ZVResizeHandleMinY},
        {{r.center().x(), r.bottom()}, ZVResizeHandleMaxY},
        {{r.left(), r.center().y()}, ZVResizeHandleMinX},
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
    // Edges are compared exactly, so the smallest difference in height outranks any difference in
    // left position.
    if (a.bottom() > b.bottom())
        return -1;
    if (b.bottom() > a.bottom())
        return 1;
    if (b.left() > a.left())
        return -1;
    if (a.left() > b.left())
        return 1;
    return 0;
}

QString ZVRectDescription(const QRectF& r)
{
    // Origin, then size, each rounded to a whole number, so rectangles that differ by fractions
    // can print alike.
    return QString::asprintf("{(%.0f, %.0f) (%.0f, %.0f)}", r.x(), r.y(), r.width(), r.height());
}

QPointF ZVPointSubtract(QPointF a, QPointF b)
{
    return a - b;
}
