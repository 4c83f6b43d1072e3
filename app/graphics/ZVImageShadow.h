#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

#include <functional>

class QPainter;

// A soft shadow cast by what is drawn while it is in force. The offset is in points with y growing
// upwards (so (0, -1) falls one point below the shape on screen), whatever the painter's own
// orientation; the blur radius is in points.
struct ZVImageShadow {
    QPointF offset;
    qreal blurRadius = 0;
    QColor color;
};

// Runs `draw` with the shadow in force: what it paints is gathered on a layer of the painter's
// device, its silhouette in the shadow colour, blurred and offset, goes down first, and the layer
// over it. The painter must draw into a QImage (the drawn-image code always does).
void ZVDrawWithShadow(QPainter& painter, const ZVImageShadow& shadow, const std::function<void(QPainter&)>& draw);

// Gaussian blur of a premultiplied image in place; sigma in device pixels. Edges fade to clear.
void ZVBlurImage(QImage& image, qreal sigma);
