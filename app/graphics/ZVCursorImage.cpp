#include "graphics/ZVCursorImage.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QCursor ZVCursorImage::cursor(qreal ratio) const
{
    if (isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image.pixmap(ratio), hotSpot.x(), hotSpot.y());
}

QCursor ZVCursorImage::cursor() const
{
    return cursor(ZVCursorRatio());
}

qreal ZVCursorRatio()
{
    qreal ratio = 1.0;
    for (const QScreen* screen : QGuiApplication::screens())
        ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}
