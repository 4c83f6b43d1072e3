/*
 * Draws the pickers' small images, each on a fresh transparent canvas measured in points with y
 * upwards. A function that returns an image opens a PickerCanvas, paints through its painter and
 * takes the bitmap from finish(), which has to come last because it ends the painter. Swatches and
 * line samples are also registered by name; the result of that is ignored, so an empty name still
 * returns a picture. Arrow samples are filled from an outline, while the other line samples are
 * stroked.
 */
#include "ZVPickerImages.h"

#include "ZVNamedImages.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <cmath>
#include <initializer_list>

namespace {

bool isNoColor(const QColor& c)
{
    return !c.isValid() || c.alpha() == 0;
}

// Zero, negative, infinite and NaN scales all become 1, so the bitmap size and the divisions by
// the scale stay meaningful.
qreal usableScale(qreal scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// A transparent image of w x h points whose painter works in points with y upwards.
class PickerCanvas {
public:
    PickerCanvas(int w, int h, qreal scale)
    {
        const qreal s = usableScale(scale);
        // Rounded up so that a fractional scale does not cut off the last row or column: 14 points
        // at 1.25 are 17.5 pixels and get 18.
        image = QImage(int(std::ceil(w * s)), int(std::ceil(h * s)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(s);
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Together these two map y to h - y: on a 20-point canvas, y 3 lands 17 points below the
        // top edge. In the other order the shift would itself be flipped and the drawing would
        // miss the bitmap.
        painter.translate(0, h);
        painter.scale(1, -1);
    }

    QImage finish()
    {
        painter.end();
        return image;
    }

    // Declared before the painter and therefore destroyed after it; a painter must not outlive the
    // device it is active on.
    QImage image;
    QPainter painter;
};

QPen thinPen(const QColor& color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// This helper and the two for ellipses set both pen and brush, so none depends on what was painted
// before it.
void strokePolyline(QPainter& p, const QColor& color, std::initializer_list<QPointF> points)
{
    p.setPen(thinPen(color));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

void fillEllipse(QPainter& p, const QRectF& r, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(r);
}

void strokeEllipse(QPainter& p, const QRectF& r, const QColor& color)
{
    p.setPen(thinPen(color));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
}

// Moves a horizontal line so that a stroke of `width` points covers whole device pixels: with an
// odd number of pixels the centre must sit on a pixel's middle.
qreal crispLineOffset(qreal width, qreal scale)
{
    // Width 1 at scale 1 is one pixel and gives -0.5; at scale 2 it is two pixels and gives 0.
    // Width 1.5 at scale 2 is three pixels and gives -0.75. The whole point taken off puts the
    // line below the given height instead of above it.
    const qreal pixel = 1.0 / scale;
    const qreal count = std::trunc(width / pixel);
    if (!std::isfinite(count) || std::fmod(count, 2.0) != 1.0)
        return 0.0;
    return pixel * 0.5 - 1.0;
}

} // namespace

QImage ZVCreateColorSwatchImage(const QString& name, const QColor& color, bool selected, qreal scale)
{
    PickerCanvas canvas(20, 20, scale);
    QPainter& p = canvas.painter;
    const QRectF disc(1, 1, 18, 18);
    if (isNoColor(color)) {
        const QColor grey = QColor::fromRgbF(0.5, 0.5, 0.5);
        strokeEllipse(p, disc, grey);
        strokePolyline(p, grey, {{5, 3}, {16, 17}});
    } else {
        fillEllipse(p, disc, color);
        if (selected)
            strokePolyline(p, Qt::white, {{5, 10}, {8, 6}, {15, 14}});
    }
    QImage image = canvas.finish();
    ZVNamedImages::registerImage(name, QList<QImage>{image});
    return image;
}

QImage ZVCreateCheckBadgeImage(const QColor& color, bool checked, qreal scale)
{
    PickerCanvas canvas(14, 14, scale);
    // With no colour the result is a blank 14 x 14 image, not a null one.
    if (isNoColor(color))
        return canvas.finish();
    fillEllipse(canvas.painter, QRectF(1, 1, 12, 12), color);
    if (checked)
        strokePolyline(canvas.painter, Qt::white, {{4, 7}, {6, 4}, {11, 10}});
    return canvas.finish();
}

QImage ZVCreateLargeCheckBadgeImage(const QColor& color, bool checked, qreal scale)
{
    PickerCanvas canvas(40, 40, scale);
    if (!isNoColor(color))
        fillEllipse(canvas.painter, QRectF(1, 1, 38, 38), color);
    if (checked)
        strokePolyline(canvas.painter, Qt::white, {{14, 18}, {19, 13}, {27, 27}});
    return canvas.finish();
}

QImage ZVCreateRingBadgeImage(const QColor& fill, const QColor& ring, const QColor& check, bool checked, qreal scale)
{
    PickerCanvas canvas(40, 40, scale);
    QPainter& p = canvas.painter;
    // The ring's inner edge is at radius 18.5 and the disc's at 15, which leaves 3.5 clear points
    // between them.
    if (ring.isValid())
        strokeEllipse(p, QRectF(1, 1, 38, 38), ring);
    if (fill.isValid())
        fillEllipse(p, QRectF(5, 5, 30, 30), fill);
    if (checked && check.isValid())
        strokePolyline(p, check, {{14, 18}, {19, 13}, {27, 27}});
    return canvas.finish();
}

// W and H are the box, x0 the inset, L and A a head's length and width, T the bar's thickness.
// With W 50, H 14, x0 0, L 12 and A 12 the right head runs from x 38 to its tip at 50, between y 1
// and 13. Two heads stay apart only while W is at least 2 * (L + x0).
QPainterPath ZVCreateArrowPath(int arrowType, qreal W, qreal H, qreal x0, qreal L, qreal A, qreal T)
{
    // Without this test an unknown type would leave both flags false and come out as a plain bar.
    if (arrowType != ZVLineArrowTypeNone && arrowType != ZVLineArrowTypeBoth && arrowType != ZVLineArrowTypeEnd
        && arrowType != ZVLineArrowTypeStart)
        return {};
    const bool startHead = arrowType == ZVLineArrowTypeBoth || arrowType == ZVLineArrowTypeStart;
    const bool endHead = arrowType == ZVLineArrowTypeBoth || arrowType == ZVLineArrowTypeEnd;
    const qreal m = H / 2;
    const qreal headEnd = W - L - x0; // where the right-hand head starts
    // Round the outline from the bottom of the left end: each end is a head or the bar's square end.
    QPolygonF outline;
    if (startHead)
        outline << QPointF(x0 + L, m + T / 2) << QPointF(x0 + L, m + A / 2) << QPointF(x0, m)
                << QPointF(x0 + L, m - A / 2) << QPointF(x0 + L, m - T / 2);
    else
        outline << QPointF(x0, m + T / 2) << QPointF(x0, m - T / 2);
    if (endHead)
        outline << QPointF(headEnd, m - T / 2) << QPointF(headEnd, m - A / 2) << QPointF(W - x0, m)
                << QPointF(headEnd, m + A / 2) << QPointF(headEnd, m + T / 2);
    else
        outline << QPointF(W - x0, m - T / 2) << QPointF(W - x0, m + T / 2);
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    // Only the direction of the outline changes; the area it fills is the same.
    return path.toReversed();
}

QImage ZVCreateLineAspectSampleImage(const QString& name, int lineType, int arrowType, bool checked, qreal lineWidth,
                                     qreal scale)
{
    const qreal s = usableScale(scale);
    PickerCanvas canvas(70, 14, s);
    QPainter& p = canvas.painter;
    const QColor grey = QColor::fromRgbF(0.25, 0.25, 0.25);
    // Guards the divisions by the width in the dash pattern. With an unusable width the line is
    // left out, but the check is still drawn and the image registered.
    const bool width_ok = std::isfinite(lineWidth) && lineWidth > 0;
    // Line type 1 is dashed and wins over the arrow type, so a dashed sample has no heads.
    if (lineType == 1 || arrowType == ZVLineArrowTypeNone) {
        if (width_ok) {
            QPen pen = thinPen(grey, lineWidth);
            // Dividing by the width keeps dashes at 12 points and gaps at 8 whatever the width: at
            // width 2 the pattern is 6 and 4.
            if (lineType == 1)
                pen.setDashPattern({12 / lineWidth, 8 / lineWidth}); // Qt counts dashes in pen widths
            p.setPen(pen);
            const qreal y = 7 + crispLineOffset(lineWidth, s);
            p.drawLine(QPointF(0, y), QPointF(50, y));
        }
    } else if (width_ok) {
        // Any thickness draws; odd widths merely sit less crisply on the pixel grid.
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawPath(ZVCreateArrowPath(arrowType, 50, 14, 0, 12, 12, lineWidth));
    }
    // The sample ends at x 50, so the check, from x 55 to 65, stands clear of it.
    if (checked)
        strokePolyline(p, grey, {{55, 8}, {58, 4}, {65, 12}});
    QImage image = canvas.finish();
    ZVNamedImages::registerImage(name, QList<QImage>{image});
    return image;
}
