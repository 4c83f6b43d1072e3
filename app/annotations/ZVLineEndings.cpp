/*
 * Builds the end shapes around the origin, scaled by the line width, and puts them on a line. One
 * route returns the placed outline as a path for measuring, the other strokes it through a
 * painter. Both start from the same shape and use the same move and turn, which keeps measured and
 * drawn ends in agreement.
 */
#include "ZVLineEndings.h"

#include "support/ZVPathHelpers.h"

#include <QPainter>
#include <QTransform>

QPainterPath ZVLineEndPath(int style, qreal w)
{
    QPainterPath path;
    // For a width of 2, h is 3: the square spans -3 to 3, and an arrow runs from its tip at 0 back
    // to x = -6, with a base 6 across.
    const qreal h = 1.5 * w;
    switch (style) {
    case 1: // square
        path.addRect(QRectF(-h, -h, 2 * h, 2 * h));
        break;
    case 2: // circle
        path.addEllipse(QRectF(-h, -h, 2 * h, 2 * h));
        break;
    case 3: // diamond
        path.moveTo(h, 0);
        path.lineTo(0, h);
        path.lineTo(-h, 0);
        path.lineTo(0, -h);
        path.closeSubpath();
        break;
    case 4: // open arrow
    case 5: // closed arrow
        path.moveTo(-2 * h, h);
        path.lineTo(0, 0);
        path.lineTo(-2 * h, -h);
        if (style == 5)
            path.closeSubpath();
        break;
    default:
        break;
    }
    return path;
}

QPainterPath ZVLineEndPathAt(int style, QPointF point, qreal angle, qreal lineWidth)
{
    QTransform t;
    // QTransform applies the last added step first, so the shape turns about its own origin and
    // then moves; swapped, the end point itself would swing around the page origin.
    t.translate(point.x(), point.y());
    t.rotateRadians(angle);
    return t.map(ZVLineEndPath(style, lineWidth));
}

void ZVDrawLineEnd(QPainter& painter, int style, const QList<qreal>& dashPattern, QPointF point, qreal angle,
                   qreal lineWidth)
{
    if (style == 0)
        return;
    const QPainterPath shape = ZVLineEndPath(style, lineWidth);
    if (shape.isEmpty())
        return;

    QPen pen(painter.pen().brush(), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Butt caps and mitred joins with a limit of 10, as PDF's graphics state starts out, so arrow
    // tips come to a point instead of being bevelled.
    pen.setMiterLimit(10);
    YExtensions::setDashPattern(pen, dashPattern);

    painter.save();
    QTransform t;
    t.translate(point.x(), point.y());
    t.rotateRadians(angle);
    // Combining with the painter's present transform keeps `point` in the caller's coordinates.
    painter.setTransform(t, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}
