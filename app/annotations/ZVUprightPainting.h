#pragma once

#include <QRectF>
#include <QTransform>

class QPainter;

// Text and images must read upright on the page, but annotations are drawn in page space, where y
// grows upwards and a plain drawImage or drawText would come out mirrored. This moves the painter
// into a y-down frame over `rect`: afterwards (0, 0) is the rectangle's top-left corner as the
// page shows it and (width, height) its bottom-right, as ZVShownSize gives them. On a page
// turned by `rotation` (its /Rotate, any multiple of 90) the frame turns with it, so what is drawn
// in it reads upright on the page as shown. A painter that does not mirror (a y-down space) only
// gets the translation. Callers save and restore the painter around it.
void ZVEnterUprightFrame(QPainter& painter, const QRectF& rect, int rotation = 0);

// The page-space frame of ZVEnterUprightFrame: it maps (x, y) of that frame into page space.
QTransform ZVUprightFrame(const QRectF& rect, int rotation);

// A size in page space as a page turned by `rotation` shows it: width and height swapped on a page
// turned a quarter either way.
QSizeF ZVShownSize(const QSizeF& size, int rotation);

// `shown`, a rectangle as a page turned by `rotation` shows it, with `origin` (page space) at its
// frame's (0, 0), x to the right and y down as shown: the same rectangle in page space, its shown
// size kept exactly.
QRectF ZVPageRectForShownRect(const QRectF& shown, QPointF origin, int rotation);
