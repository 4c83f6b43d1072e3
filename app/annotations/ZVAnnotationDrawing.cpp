#include "ZVAnnotationDrawing.h"

#include "ZVLineEndings.h"
#include "support/ZVPathHelpers.h"
#include "ZVUprightPainting.h"

#include "VQBezierPath.h"
#include "VQImage.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {

bool paints(const QColor& c)
{
    return c.isValid() && c.alpha() > 0;
}

bool hasArea(const QRectF& r)
{
    return r.width() > 0 && r.height() > 0;
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Non-finite and negative widths would make Qt draw nothing useful or warn; they draw as the
// thinnest line.
qreal usableWidth(qreal w)
{
    return std::isfinite(w) && w > 0 ? w : 0.0;
}

} // namespace

QPen ZVStrokePen(const ZVStrokeStyle& style, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(style.color, usableWidth(style.lineWidth), Qt::SolidLine, cap, join);
    pen.setMiterLimit(10);
    YExtensions::setDashPattern(pen, style.dashPattern);
    return pen;
}

void ZVDrawLine(QPainter& painter, QPointF start, QPointF end, int startLineStyle, int endLineStyle,
                const ZVStrokeStyle& stroke)
{
    if (start == end || !finite(start) || !finite(end) || !paints(stroke.color))
        return;
    const qreal width = usableWidth(stroke.lineWidth);
    const qreal angle = std::atan2(end.y() - start.y(), end.x() - start.x());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ZVStrokePen(stroke, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(start, end);
    if (startLineStyle != 0)
        ZVDrawLineEnd(painter, startLineStyle, stroke.dashPattern, start, angle + M_PI, width);
    if (endLineStyle != 0)
        ZVDrawLineEnd(painter, endLineStyle, stroke.dashPattern, end, angle, width);
    painter.restore();
}

QPainterPath ZVShapeOutlinePath(ZVShapeKind kind, const QRectF& bounds, qreal lineWidth)
{
    const qreal inset = std::min({usableWidth(lineWidth) / 2, bounds.width() / 2, bounds.height() / 2});
    const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    if (kind == ZVShapeKind::Circle)
        path.addEllipse(r);
    else
        path.addRect(r);
    return path;
}

void ZVDrawShape(QPainter& painter, ZVShapeKind kind, const QRectF& bounds, const QColor& interior,
                 const ZVStrokeStyle& stroke)
{
    if (!hasArea(bounds))
        return;
    const qreal width = usableWidth(stroke.lineWidth);
    const bool outlined = width > 0 && paints(stroke.color);
    if (!outlined && !paints(interior))
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (paints(interior)) {
        // Under an outline the fill stops at the outline's middle, as it does in the page's own
        // appearance of the shape.
        painter.fillPath(ZVShapeOutlinePath(kind, bounds, outlined ? width : 0.0), interior);
    }
    if (outlined) {
        painter.setPen(ZVStrokePen(stroke, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ZVShapeOutlinePath(kind, bounds, width));
    }
    painter.restore();
}

void ZVDrawInkPaths(QPainter& painter, const QList<QPainterPath>& paths, QPointF origin, const ZVStrokeStyle& stroke)
{
    if (paths.isEmpty() || !paints(stroke.color))
        return;
    const bool dashed = !stroke.dashPattern.isEmpty();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    painter.setPen(ZVStrokePen(stroke, dashed ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath& path : paths)
        painter.drawPath(path);
    painter.restore();
}

namespace {

// A PDF keeps an image's colour and its coverage apart, and readers scale the two separately:
// clear pixels of no colour (black) darken the edges of the shapes next to them. Give them the
// shapes' colour instead.
QImage withColourUnderClearPixels(const QImage& image, const QColor& colour)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb under = colour.rgb() & RGB_MASK;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = under;
    }
    return out;
}

} // namespace

void ZVDrawNoteBox(QPainter& painter, const QRectF& bounds, const QRectF& enclosedBounds, const QColor& tint,
                   const QImage& icon)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(enclosedBounds, Qt::white);

    // One device pixel. A PDF has no pixels of its own: there the frame is one point wide, a
    // pixel of the page shown at its natural size (readers draw hairlines too faintly to use one).
    const bool intoPDF = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    const qreal pixel = intoPDF ? 1.0 : vq_devicePixelSize(&painter);
    QPen frame(QColor::fromRgbF(0.5, 0.5, 0.5), pixel);
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(enclosedBounds.adjusted(pixel / 2, pixel / 2, -pixel / 2, -pixel / 2));

    if (!icon.isNull()) {
        QImage shown = tint.isValid() ? vq_imageTintedWith(icon, tint) : icon;
        if (intoPDF && tint.isValid())
            shown = withColourUnderClearPixels(shown, tint);
        const QRectF square(bounds.x() + (bounds.width() - ZVNoteIconSize) / 2,
                            bounds.y() + (bounds.height() - ZVNoteIconSize) / 2, ZVNoteIconSize, ZVNoteIconSize);
        ZVEnterUprightFrame(painter, square);
        painter.drawImage(QRectF(0, 0, ZVNoteIconSize, ZVNoteIconSize), shown);
    }
    painter.restore();
}
