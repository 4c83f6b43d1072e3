#pragma once

#include "ZVResizeHandle.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Rectangle and point geometry shared by the engine and the views. Everything works in the
// caller's space: page space for annotations (y grows upwards, so a rectangle's "top" edge is
// y + height), view space for widgets. The functions therefore speak of minY/maxY rather than
// QRectF's top()/bottom(), which assume y grows downwards.

// Each coordinate of p pulled into r, edges included.
QPointF ZVClampPointToRect(QPointF p, const QRectF& r);

// r shrunk to fit c where it is larger, then moved (not resized further) so that it lies inside c.
// Used to keep an annotation on its page while it is dragged.
QRectF ZVConstrainRectToRect(const QRectF& r, const QRectF& c);

// r moved, never resized, so that it lies inside c; one larger than c keeps its top-left corner
// (y grows upwards) on c. Used to keep a pasted annotation on its page.
QRectF ZVMoveRectIntoRect(const QRectF& r, const QRectF& c);

// Each edge of r pulled into c. An r wholly outside c becomes a zero-width or zero-height
// rectangle on c's nearest edge rather than an empty rectangle.
QRectF ZVClampRectToRect(const QRectF& r, const QRectF& c);

// A rectangle of size s centred in c; y is rounded up or down, x is left as computed.
QRectF ZVCenterSizeInRect(QSizeF s, bool roundUp, const QRectF& c);
QRectF ZVCenterRectVertically(const QRectF& c, qreal height, bool roundUp);
QRectF ZVCenterRectHorizontally(const QRectF& c, qreal width);

// r's size placed in the middle of c, the offset rounded down to whole units (so badges and
// buttons land on whole points). A larger r gets a negative offset.
QRectF ZVCenterRectInRect(const QRectF& r, const QRectF& c);

// Whether p lies within `tolerance` of the line through a and b, looking only near the segment
// (inside its bounding box grown by the tolerance). A zero-length segment is never near.
bool ZVPointNearSegment(QPointF p, QPointF a, QPointF b, qreal tolerance);

// The resize handle of r whose square (side 2 * zone, centred on the handle) holds p; corners are
// tried before edge middles, so in a small rectangle the bottom-right corner wins.
ZVResizeHandle ZVResizeHandleForPoint(QPointF p, qreal zone, const QRectF& r);

// Reading order on a page with y upwards: higher top edge first, then further left. -1, 0 or 1.
int ZVCompareRectsTopDown(const QRectF& a, const QRectF& b);

QString ZVRectDescription(const QRectF& r);
QPointF ZVPointSubtract(QPointF a, QPointF b);
