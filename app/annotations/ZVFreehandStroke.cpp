/*
 * Collects pointer samples into one smoothed path and paints it; a non-finite start leaves the
 * path empty, and the next finite point then becomes the start.
 */
#include "ZVFreehandStroke.h"

#include "ZVInkGeometry.h"
#include "ZVInkSmoothing.h"
#include "support/ZVPathHelpers.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr qsizetype kMinimumSegments = 4;

} // namespace

ZVFreehandStroke::ZVFreehandStroke(QPointF start, qreal lineWidth)
    : m_lineWidth(std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0.0)
{
    YExtensions::addPoint(start, m_path);
}

void ZVFreehandStroke::addPoint(QPointF point)
{
    YExtensions::addPoint(point, m_path);
}

bool ZVFreehandStroke::isLongEnough() const
{
    return YExtensions::elementCount(m_path) >= kMinimumSegments;
}

void ZVFreehandStroke::draw(QPainter& painter, const QColor& color) const
{
    if (m_path.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
    painter.restore();
}

QRectF ZVFreehandStroke::displayRect() const
{
    // The pen reaches only half its width to either side, so this leaves spare room: a width of 3
    // grows the box by 3 where 1.5 is inked.
    const qreal grow = std::max(1.0, m_lineWidth);
    return ZVIntegralRect(YExtensions::nonEmptyBounds(m_path).adjusted(-grow, -grow, grow, grow));
}
