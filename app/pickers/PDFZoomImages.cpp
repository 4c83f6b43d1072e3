/*
 * Draws the zoom picker's labels as framed vector-like images on small canvases measured from the
 * upper left. Step labels go through a map keyed by percentage and the two fit labels through
 * function-local statics, so each drawing is made on first request and the kept copy answers later
 * ones. Both kinds share one font and one frame shape.
 */
#include "pickers/PDFZoomImages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

namespace PDFZoomImages {
namespace {

// Sized in pixels rather than points, so the text keeps its proportion to the canvas whatever the
// screen's font resolution.
QFont labelFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

// One-point lines on whole points fall between pixels; half a point in keeps them crisp.
QPainterPath roundedFrame(const QRectF& rect)
{
    QPainterPath path;
    // A rectangle at (1, 1) of 52 x 30 becomes one at (1.5, 1.5) of 51 x 29; a pen one wide then
    // covers exactly 1 to 2 on the left and 52 to 53 on the right.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    return path;
}

struct Segment {
    QPointF from, to;
};

// Each text is placed by the top left corner of its box; the arrow is a list of loose strokes, a
// shaft and two strokes for each head.
ZVDrawnImage fitImage(const QList<std::pair<QString, QPointF>>& texts, const QList<Segment>& arrow)
{
    return ZVDrawnImage::draw(
        QSizeF(64, 72),
        [&](QPainter& p) {
            p.setFont(labelFont());
            p.setPen(Qt::black);
            for (const auto& [text, origin] : texts)
                p.drawText(QRectF(origin, QSizeF(64, 16)), Qt::AlignLeft | Qt::AlignTop, text);
            // Dash lengths count in pen widths, so a pen one wide draws two points and skips one.
            QPen dashed(Qt::black, 1);
            dashed.setDashPattern({2, 1});
            p.setPen(dashed);
            for (const Segment& s : arrow)
                p.drawLine(s.from, s.to);
            // The solid pen has to be set again here, or the frame would come out dashed like the
            // arrow.
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(roundedFrame(QRectF(1, 1, 62, 70)));
        },
        ZVDrawnImage::Origin::UpperLeft);
}

} // namespace

ZVDrawnImage stepImage(int percent)
{
    static QMap<int, ZVDrawnImage> cache;
    if (!cache.contains(percent)) {
        cache.insert(percent, ZVDrawnImage::draw(
                                  QSizeF(54, 32),
                                  [percent](QPainter& p) {
                                      const QString text = QStringLiteral("%1%").arg(percent);
                                      const QRectF bounds(1, 1, 52, 30);
                                      p.setFont(labelFont());
                                      p.setPen(QColor::fromRgbF(66 / 255.0, 66 / 255.0, 66 / 255.0));
                                      p.drawText(bounds, Qt::AlignCenter, text);
                                      p.setBrush(Qt::NoBrush);
                                      // The frame takes the pen set for the text, so both have the
                                      // same grey.
                                      p.drawPath(roundedFrame(bounds));
                                  },
                                  ZVDrawnImage::Origin::UpperLeft));
    }
    return cache.value(percent);
}

ZVDrawnImage fitWidthImage()
{
    // The shaft runs from x 1 to 63 at height 12; each head goes back 6 points and 3 to either
    // side, ending at y 9 and 15.
    static const ZVDrawnImage image = fitImage(
        {{QStringLiteral("FIT"), QPointF(24, 22)}, {QStringLiteral("WIDTH"), QPointF(10, 42)}},
        {{{1, 12}, {63, 12}}, {{1, 12}, {7, 9}}, {{1, 12}, {7, 15}}, {{63, 12}, {57, 9}}, {{63, 12}, {57, 15}}});
    return image;
}

ZVDrawnImage fitPageImage()
{
    // The same arrow turned upright at x 10, with both words starting to the right of its heads.
    static const ZVDrawnImage image = fitImage(
        {{QStringLiteral("FIT"), QPointF(27, 14)}, {QStringLiteral("PAGE"), QPointF(20, 38)}},
        {{{10, 1}, {10, 71}}, {{10, 1}, {7, 7}}, {{10, 1}, {13, 7}}, {{10, 71}, {7, 65}}, {{10, 71}, {13, 65}}});
    return image;
}

} // namespace PDFZoomImages
