// The pictures of the program's own cursors, 16 x 16 points each (the note cursors 24 x 40), drawn
// with the origin at the lower-left corner.

#include "graphics/ZVDrawnImage.h"
#include "graphics/ZVNamedImages.h"
#include "graphics/ZVSystemCursorImages.h"
#include "support/ZVPathHelpers.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using YExtensions::polygon;

const QSizeF kCursorSize(16, 16);
const QColor kWhite = QColor::fromRgbF(1, 1, 1, 1);
const QColor kBlack = QColor::fromRgbF(0, 0, 0, 1);

void strokeLine(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(from, to);
}

void strokeEllipse(QPainter& p, const QRectF& rect, const QColor& color, qreal width)
{
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rect);
}

// Two arrowheads joined by a bar from lower left to upper right.
void drawResizeDiagonal(QPainter& p)
{
    // Drawn hard-edged: the picture is made of whole and half points and should stay crisp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.fillPath(
        polygon({{2, 2},   {8, 2},  {8, 4},  {7, 5},  {8, 6},  {13, 1}, {15, 3}, {10, 8}, {11, 9}, {12, 8}, {14, 8},
                 {14, 14}, {8, 14}, {8, 12}, {9, 11}, {8, 10}, {3, 15}, {1, 13}, {6, 8},  {5, 7},  {4, 8},  {2, 8}}),
        kWhite);
    p.fillPath(polygon({{3, 3},
                        {7, 3},
                        {5.5, 4.5},
                        {8, 7},
                        {13, 2},
                        {14, 3},
                        {9, 8},
                        {11.5, 10.5},
                        {13, 9},
                        {13, 13},
                        {9, 13},
                        {10.5, 11.5},
                        {8, 9},
                        {3, 14},
                        {2, 13},
                        {7, 8},
                        {4.5, 5.5},
                        {3, 7}}),
               kBlack);
}

void drawZoom(QPainter& p, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(0, 3, 13, 13));
    strokeLine(p, {15.5, 0.5}, {10, 6}, kWhite, 4.5);
    strokeEllipse(p, QRectF(2, 5, 9, 9), kBlack, 2);
    strokeLine(p, {14.5, 1.5}, {9.5, 6.5}, kBlack, 2.5);
    strokeLine(p, {4, 9.5}, {9, 9.5}, kBlack, 1);
    if (plus)
        strokeLine(p, {6.5, 7}, {6.5, 12}, kBlack, 1);
}

void drawCamera(QPainter& p)
{
    const QPointF centre(8, 8);
    p.setPen(Qt::NoPen);
    // White body with the viewfinder hump, and the lens standing out of it.
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(0, 3, 16, 10), 2, 2);
    p.drawRoundedRect(QRectF(4, 12, 6, 3), 1, 1);
    p.drawEllipse(centre, 5.5, 5.5);
    // The black inside of the same shapes.
    p.setBrush(kBlack);
    p.drawRoundedRect(QRectF(1, 4, 14, 8), 1.5, 1.5);
    p.drawRect(QRectF(5, 12, 4, 2));
    p.drawEllipse(centre, 4.5, 4.5);
    // A white ring round the glass and a half-disc glint on its upper left.
    strokeEllipse(p, QRectF(centre - QPointF(3, 3), QSizeF(6, 6)), kWhite, 1);
    QPainterPath glint;
    glint.moveTo(centre);
    // Qt measures arc angles with y pointing down; in this y-up picture the 45 to 225 degree half
    // (the upper left) is therefore -45 swept by -180.
    glint.arcTo(QRectF(centre - QPointF(1.8, 1.8), QSizeF(3.6, 3.6)), -45, -180);
    glint.closeSubpath();
    p.fillPath(glint, kWhite);
}

// The mirror image, left to right, of every bitmap. Hard-edged filling decides pixels whose
// centres lie on an edge by a rule that is not symmetric, so mirroring the polygons would not give a
// true mirror image; mirroring the pixels does.
ZVDrawnImage mirroredLeftToRight(const ZVDrawnImage& image)
{
    QList<QImage> bitmaps;
    for (const QImage& bitmap : image.representations()) {
        QImage mirrored = bitmap.mirrored(true, false);
        mirrored.setDevicePixelRatio(bitmap.devicePixelRatio());
        bitmaps.append(mirrored);
    }
    return ZVDrawnImage(image.size(), bitmaps);
}

void drawHandBar(QPainter& p, const QRectF& bar, const ZVDrawnImage& hand)
{
    p.fillRect(bar, kBlack);
    hand.drawInRect(p, QRectF(QPointF(0, 0), kCursorSize));
}

struct CursorPicture {
    const char* name;
    void (*draw)(QPainter&);
};

const CursorPicture kCursorPictures[] = {
    {"ResizeDiagonal45Cursor", drawResizeDiagonal},
    {"ResizeDiagonal135Cursor", nullptr}, // the 45-degree picture turned over, see below
    {"ZoomInCursor", [](QPainter& p) { drawZoom(p, true); }},
    {"ZoomOutCursor", [](QPainter& p) { drawZoom(p, false); }},
    {"CameraCursor", drawCamera},
    {"OpenHandBarCursor",
     [](QPainter& p) { drawHandBar(p, QRectF(0, 9, 16, 3), ZVSystemCursorImages::openHand().image); }},
    {"ClosedHandBarCursor",
     [](QPainter& p) { drawHandBar(p, QRectF(0, 6, 16, 3), ZVSystemCursorImages::closedHand().image); }},
};

} // namespace

const QStringList& ZVDrawnImage::cursorImageNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const CursorPicture& picture : kCursorPictures)
            list << QString::fromLatin1(picture.name);
        for (const QString& note : noteImageNames())
            list << note + QLatin1String("Cursor");
        return list;
    }();
    return names;
}

void ZVDrawnImage::makeCursorImages()
{
    for (const CursorPicture& picture : kCursorPictures) {
        const QString name = QString::fromLatin1(picture.name);
        if (picture.draw && !ZVNamedImages::contains(name))
            ZVNamedImages::registerImage(name, draw(kCursorSize, picture.draw));
    }
    if (!ZVNamedImages::contains(QStringLiteral("ResizeDiagonal135Cursor"))) {
        ZVNamedImages::registerImage(
            QStringLiteral("ResizeDiagonal135Cursor"),
            mirroredLeftToRight(ZVNamedImages::imageNamed(QStringLiteral("ResizeDiagonal45Cursor"))));
    }
    for (const QString& note : noteImageNames()) {
        const QString name = note + QLatin1String("Cursor");
        if (ZVNamedImages::contains(name))
            continue;
        const ZVDrawnImage icon = ZVNamedImages::imageNamed(note);
        if (!icon.isNull())
            ZVNamedImages::registerImage(name, icon.copyArrowCursorImage());
    }
}
