#include "ZVSelectionHandles.h"

#include <QColor>
#include <QPainter>
#include <QPen>

void ZVDrawSelectionHandle(QPainter& painter, QPointF centre, qreal size)
{
    const qreal side = 1.75 * size;
    const QRectF disc(centre.x() - side / 2, centre.y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgbF(58 / 255.0, 123 / 255.0, 226 / 255.0));
    painter.setPen(QPen(Qt::white, 0.25 * size));
    painter.drawEllipse(disc);
    painter.restore();
}

void ZVDrawSelectionHandlesForRect(QPainter& painter, const QRectF& r, qreal size)
{
    // Named for a space with y upwards: "top" is y + height.
    const qreal x0 = r.x(), x1 = r.x() + r.width(), xm = r.x() + r.width() / 2;
    const qreal y0 = r.y(), y1 = r.y() + r.height(), ym = r.y() + r.height() / 2;
    const QPointF points[] = {
        {x0, ym}, {xm, y1}, {xm, y0}, {x1, ym}, // left, top, bottom and right middles
        {x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}, // top-left, bottom-left, top-right, bottom-right
    };
    for (QPointF p : points)
        ZVDrawSelectionHandle(painter, p, size);
}
