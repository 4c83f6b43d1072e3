#include "ZVUprightPainting.h"

#include <QPainter>

namespace {

int quarterTurns(int rotation)
{
    return ((rotation / 90) % 4 + 4) % 4;
}

} // namespace

QTransform ZVUprightFrame(const QRectF& rect, int rotation)
{
    // The page's /Rotate turns it clockwise for showing, so the screen's right and down are these
    // directions of page space (y up), and the frame starts at the corner shown top-left.
    switch (quarterTurns(rotation)) {
    case 1:
        return QTransform(0, 1, 1, 0, rect.left(), rect.top());
    case 2:
        return QTransform(-1, 0, 0, 1, rect.right(), rect.top());
    case 3:
        return QTransform(0, -1, -1, 0, rect.right(), rect.bottom());
    default:
        return QTransform(1, 0, 0, -1, rect.left(), rect.bottom());
    }
}

QSizeF ZVShownSize(const QSizeF& size, int rotation)
{
    return quarterTurns(rotation) % 2 ? size.transposed() : size;
}

QRectF ZVPageRectForShownRect(const QRectF& shown, QPointF origin, int rotation)
{
    const QRectF mapped = ZVUprightFrame(QRectF(origin, QSizeF(0, 0)), rotation).mapRect(shown);
    return QRectF(mapped.topLeft(), ZVShownSize(shown.size(), rotation));
}

void ZVEnterUprightFrame(QPainter& painter, const QRectF& rect, int rotation)
{
    if (painter.worldTransform().determinant() < 0)
        painter.setTransform(ZVUprightFrame(rect, rotation), true);
    else
        painter.translate(rect.x(), rect.y());
}
