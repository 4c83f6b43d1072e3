#include "graphics/ZVSystemCursorImages.h"

#include <QPainter>
#include <QPainterPath>

// The pictures below are drawn from the upper-left corner. Black shapes sit on whole points and
// their white halo is one point wide, so both fall on whole device pixels at ratios 1 and 2.
namespace {

using Origin = ZVDrawnImage::Origin;

const QColor kHalo = Qt::white;
const QColor kInk = Qt::black;

// A shape with a one-point white halo round it: the halo is the shape stroked two points wide.
void fillWithHalo(QPainter& p, const QPainterPath& shape)
{
    QPen halo(kHalo, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    halo.setMiterLimit(3.0);
    p.strokePath(shape, halo);
    p.fillPath(shape, kInk);
}

ZVCursorImage makeArrow()
{
    // The classic left-pointing arrow: a straight left edge, a wing to the right and a tail.
    QPainterPath arrow;
    arrow.moveTo(2, 2);
    arrow.lineTo(2, 17);
    arrow.lineTo(5.5, 13.5);
    arrow.lineTo(8, 19);
    arrow.lineTo(10, 18);
    arrow.lineTo(7.5, 12.5);
    arrow.lineTo(12, 12.5);
    arrow.closeSubpath();
    const ZVDrawnImage image = ZVDrawnImage::draw(
        QSizeF(14, 21), [&](QPainter& p) { fillWithHalo(p, arrow); }, Origin::UpperLeft);
    return {image, QPoint(2, 2)};
}

// Black bars on whole points, each with a one-point white halo, drawn hard-edged.
void fillBarsWithHalo(QPainter& p, const QList<QRectF>& bars)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& bar : bars)
        p.fillRect(bar.adjusted(-1, -1, 1, 1), kHalo);
    for (const QRectF& bar : bars)
        p.fillRect(bar, kInk);
}

ZVCursorImage makeIBeam()
{
    // A thin stem with short serifs at both ends and a tick across the middle, where the hot
    // spot is.
    static const QList<QRectF> bars = {{2, 1, 3, 1},  {6, 1, 3, 1},  {5, 2, 1, 14},
                                       {2, 16, 3, 1}, {6, 16, 3, 1}, {4, 9, 3, 1}};
    const ZVDrawnImage image = ZVDrawnImage::draw(
        QSizeF(11, 18), [](QPainter& p) { fillBarsWithHalo(p, bars); }, Origin::UpperLeft);
    return {image, QPoint(5, 9)};
}

ZVCursorImage makeCrosshair()
{
    // Two thin lines crossing at the hot spot, with a small gap at the centre so the point under
    // the cursor stays visible.
    static const QList<QRectF> arms = {{1, 11, 9, 1}, {13, 11, 9, 1}, {11, 1, 1, 9}, {11, 13, 1, 9}};
    const ZVDrawnImage image = ZVDrawnImage::draw(
        QSizeF(23, 23), [](QPainter& p) { fillBarsWithHalo(p, arms); }, Origin::UpperLeft);
    return {image, QPoint(11, 11)};
}

// The hands are pixel pictures: at 16 points a hand drawn with curves blurs into a blob, while
// whole points stay crisp at every density. B is black, W white, anything else clear.
void drawPixels(QPainter& p, const char* const rows[16])
{
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; rows[y][x]; ++x) {
            if (rows[y][x] == 'B')
                p.fillRect(QRectF(x, y, 1, 1), kInk);
            else if (rows[y][x] == 'W')
                p.fillRect(QRectF(x, y, 1, 1), kHalo);
        }
    }
}

ZVCursorImage makeOpenHand()
{
    static const char* const rows[16] = {
        ".......BB.......", "...BB.BWWBBB....", "..BWWBBWWBWWB...", "..BWWBBWWBWWB.B.",
        "...BWWBWWBWWBBWB", "...BWWBWWBWWBWWB", ".BB.BWWWWWWWBWWB", "BWWBBWWWWWWWWWWB",
        "BWWWBWWWWWWWWWB.", ".BWWWWWWWWWWWWB.", "..BWWWWWWWWWWWB.", "..BWWWWWWWWWWB..",
        "...BWWWWWWWWWB..", "....BWWWWWWWB...", ".....BWWWWWWB...", ".....BWWWWWWB...",
    };
    const ZVDrawnImage image = ZVDrawnImage::draw(
        QSizeF(16, 16), [](QPainter& p) { drawPixels(p, rows); }, Origin::UpperLeft);
    return {image, QPoint(8, 8)};
}

ZVCursorImage makeClosedHand()
{
    static const char* const rows[16] = {
        "................", "................", "................", "................",
        "....BB.BB.BB....", "...BWWBWWBWWBB..", "...BWWBWWBWWBWB.", "....BWWWWWWWBWB.",
        "...BBWWWWWWWWWB.", "..BWBWWWWWWWWWB.", "..BWWWWWWWWWWWB.", "...BWWWWWWWWWB..",
        "....BWWWWWWWWB..", ".....BWWWWWWB...", ".....BWWWWWWB...", "................",
    };
    const ZVDrawnImage image = ZVDrawnImage::draw(
        QSizeF(16, 16), [](QPainter& p) { drawPixels(p, rows); }, Origin::UpperLeft);
    return {image, QPoint(8, 8)};
}

} // namespace

namespace ZVSystemCursorImages {

const ZVCursorImage& arrow()
{
    static const ZVCursorImage image = makeArrow();
    return image;
}

const ZVCursorImage& iBeam()
{
    static const ZVCursorImage image = makeIBeam();
    return image;
}

const ZVCursorImage& crosshair()
{
    static const ZVCursorImage image = makeCrosshair();
    return image;
}

const ZVCursorImage& openHand()
{
    static const ZVCursorImage image = makeOpenHand();
    return image;
}

const ZVCursorImage& closedHand()
{
    static const ZVCursorImage image = makeClosedHand();
    return image;
}

} // namespace ZVSystemCursorImages
