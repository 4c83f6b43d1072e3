#include "VQBezierPath.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// An axis moves when the stroke covers an odd number of whole device pixels; the caller
// guarantees a finite, positive pixel size.
qreal alignmentShift(qreal size, qreal pixel)
{
    const double count = std::trunc(size / pixel);
    // Beyond ±2^63 the count has no integer value to take modulo 2.
    constexpr double limit = 9.2233720368547758e18;
    if (!std::isfinite(count) || count >= limit || count < -limit)
        return 0;
    return (std::int64_t(count) % 2 == 1) ? pixel * 0.5 - 1.0 : 0.0;
}

void alignToPixel(QPainterPath& path, qreal width, qreal height, qreal pixel)
{
    const qreal dx = alignmentShift(width, pixel);
    const qreal dy = alignmentShift(height, pixel);
    if (dx != 0 || dy != 0)
        path.translate(dx, dy);
}

void strokeAligned(QPainter& painter, VQBezierPath& path, bool alignX, bool alignY)
{
    vq_align(path, alignX ? path.lineWidth : 0, alignY ? path.lineWidth : 0, &painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(path.pen(painter.pen().brush()));
    painter.drawPath(path.path);
    painter.restore();
}

} // namespace

QPen VQBezierPath::pen(const QBrush& brush) const
{
    const qreal width = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0;
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);

    QList<qreal> pattern = dashPattern;
    if (pattern.size() % 2 == 1)
        pattern += dashPattern;
    qreal painted = 0;
    bool valid = !pattern.isEmpty();
    for (int i = 0; i < pattern.size() && valid; ++i) {
        valid = std::isfinite(pattern[i]) && pattern[i] >= 0;
        if (i % 2 == 0)
            painted += pattern[i];
    }
    qreal gaps = 0;
    for (int i = 1; i < pattern.size(); i += 2)
        gaps += pattern[i];
    if (!valid || gaps <= 0)
        return pen;
    if (painted <= 0)
        return QPen(Qt::NoPen); // only gaps: nothing is painted

    // A hairline (width 0) measures its dashes in device pixels; treat them as units of one.
    const qreal unit = width > 0 ? width : 1.0;
    for (qreal& length : pattern)
        length /= unit;
    pen.setDashPattern(pattern);
    if (std::isfinite(dashPhase))
        pen.setDashOffset(dashPhase / unit);
    return pen;
}

qreal vq_devicePixelSize(const QPainter* painter)
{
    if (!painter || !painter->isActive())
        return 1.0;
    const qreal height = painter->deviceTransform().mapRect(QRectF(0, 0, 1, 1)).height();
    if (!std::isfinite(height) || height <= 0)
        return 1.0;
    return 1.0 / height;
}

void vq_align(QPainterPath& path, qreal width, qreal height, qreal devicePixelRatio)
{
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        return;
    alignToPixel(path, width, height, 1.0 / devicePixelRatio);
}

void vq_align(VQBezierPath& path, qreal width, qreal height, const QPainter* painter)
{
    alignToPixel(path.path, width, height, vq_devicePixelSize(painter));
}

void vq_stroke(QPainter& painter, VQBezierPath& path)
{
    strokeAligned(painter, path, true, true);
}

void vq_strokeHoriLine(QPainter& painter, VQBezierPath& path)
{
    strokeAligned(painter, path, false, true);
}

void vq_strokeVertLine(QPainter& painter, VQBezierPath& path)
{
    strokeAligned(painter, path, true, false);
}
