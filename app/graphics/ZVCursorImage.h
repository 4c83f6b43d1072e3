#pragma once

#include "graphics/ZVDrawnImage.h"

#include <QCursor>
#include <QPoint>

// A cursor's picture and its hot spot, in points from the picture's upper-left corner.
struct ZVCursorImage {
    ZVDrawnImage image;
    QPoint hotSpot;

    bool isNull() const { return image.isNull(); }
    // A cursor showing the bitmap for screens of the given density (the pixmap carries that
    // ratio, so the cursor keeps its size in points). The arrow cursor for a null image.
    QCursor cursor(qreal ratio) const;
    // The same for the densest screen of the application: a cursor holds one bitmap, and a
    // sharper one scaled down looks better than a coarse one scaled up.
    QCursor cursor() const;
};

// The densest device pixel ratio among the application's screens, at least 1.
qreal ZVCursorRatio();
