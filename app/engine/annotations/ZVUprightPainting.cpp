#include "ZVUprightPainting.h"

#include <QPainter>

void ZVEnterUprightFrame(QPainter& painter, const QRectF& rect)
{
    if (painter.worldTransform().determinant() < 0) {
        painter.translate(rect.x(), rect.y() + rect.height());
        painter.scale(1, -1);
    } else {
        painter.translate(rect.x(), rect.y());
    }
}
