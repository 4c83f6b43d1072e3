#pragma once

#include <QRectF>

class QPainter;

// Text and images must read upright on the page, but annotations are drawn in page space, where y
// grows upwards and a plain drawImage or drawText would come out mirrored. This moves the painter
// into a y-down frame over `rect`: afterwards (0, 0) is the rectangle's top-left corner as the
// page shows it and (width, height) its bottom-right. A painter that does not mirror (a y-down
// space) only gets the translation. Callers save and restore the painter around it.
void ZVEnterUprightFrame(QPainter& painter, const QRectF& rect);
