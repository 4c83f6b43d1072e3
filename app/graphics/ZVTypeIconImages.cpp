// Template icons for the annotation types, 18 x 18 points, drawn with the origin at the lower-left
// corner. Only the coverage matters: users of the icons tint them.

#include "graphics/ZVTypeIconImages.h"

#include "graphics/ZVDrawnImage.h"
#include "graphics/ZVNamedImages.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "support/ZVPathHelpers.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

namespace {

using YExtensions::polygon;

const QSizeF kIconSize(18, 18);
const QColor kInk = Qt::black;

// A capital A, 10 wide and 10 high, with its lower-left corner at `origin`; counter open.
QPainterPath letterA(const QPointF& origin)
{
    QPainterPath path = polygon({{0, 0}, {4, 10}, {6, 10}, {10, 0}, {8, 0}, {7.2, 2}, {2.8, 2}, {2, 0}});
    path.addPath(polygon({{3.6, 4}, {6.4, 4}, {5, 7.5}}));
    path.setFillRule(Qt::OddEvenFill);
    return path.translated(origin);
}

void strokePath(QPainter& p, const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::FlatCap)
{
    p.strokePath(path, QPen(kInk, width, Qt::SolidLine, cap, Qt::MiterJoin));
}

void drawHighlight(QPainter& p)
{
    // A marked block with the letter showing through.
    QPainterPath block;
    block.addRect(1, 3, 16, 12);
    block.addPath(letterA({4, 4}));
    block.setFillRule(Qt::OddEvenFill);
    p.fillPath(block, kInk);
}

void drawUnderline(QPainter& p)
{
    p.fillPath(letterA({4, 6}), kInk);
    p.fillRect(QRectF(2, 2, 14, 2), kInk);
}

void drawStrikeOut(QPainter& p)
{
    QPainterPath letter = letterA({4, 4});
    QPainterPath bar;
    bar.addRect(1, 8, 16, 2);
    // A hairline gap on either side of the bar keeps it readable over the letter.
    QPainterPath gap;
    gap.addRect(1, 7, 16, 4);
    p.fillPath(letter.subtracted(gap), kInk);
    p.fillPath(bar, kInk);
}

void drawInk(QPainter& p)
{
    QPainterPath curve;
    curve.moveTo(2, 6);
    curve.cubicTo(5, 16, 8, 16, 9, 9);
    curve.cubicTo(10, 2, 13, 2, 16, 12);
    strokePath(p, curve, 2, Qt::RoundCap);
}

void drawLine(QPainter& p)
{
    QPainterPath line;
    line.moveTo(2.5, 2.5);
    line.lineTo(12.5, 12.5);
    strokePath(p, line, 2, Qt::RoundCap);
    p.fillPath(polygon({{16, 16}, {9, 14.5}, {14.5, 9}}), kInk);
}

void drawCircle(QPainter& p)
{
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(2, 3, 14, 12));
    strokePath(p, ellipse, 2);
}

void drawSquare(QPainter& p)
{
    QPainterPath square;
    square.addRect(QRectF(3, 3, 12, 12));
    strokePath(p, square, 2);
}

void drawFreeText(QPainter& p)
{
    QPainterPath frame;
    frame.addRect(QRectF(1.5, 1.5, 15, 15));
    strokePath(p, frame, 1);
    p.fillRect(QRectF(5, 12, 8, 2), kInk);
    p.fillRect(QRectF(8, 4, 2, 8), kInk);
}

void drawText(QPainter& p)
{
    // A speech bubble with two lines of text cut out of it.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1, 5, 16, 11), 3, 3);
    bubble = bubble.united(polygon({{4, 6}, {3, 1.5}, {9, 6}}));
    QPainterPath lines;
    lines.addRect(4, 11, 10, 1.5);
    lines.addRect(4, 8, 7, 1.5);
    p.fillPath(bubble.subtracted(lines), kInk);
}

void drawStamp(QPainter& p)
{
    QPainterPath stamp;
    stamp.addEllipse(QPointF(9, 13.5), 3, 3);
    stamp.addRect(7.5, 8, 3, 4);
    stamp.addRoundedRect(QRectF(3, 5, 12, 3.5), 1, 1);
    stamp.addRect(2, 2, 14, 2);
    stamp.setFillRule(Qt::WindingFill);
    p.fillPath(stamp, kInk);
}

struct TypeIcon {
    std::reference_wrapper<const QString> type;
    void (*draw)(QPainter&);
};

// The icon of each annotation subtype a tool makes.
const std::array<TypeIcon, 10>& typeIcons()
{
    static const std::array<TypeIcon, 10> icons = {{
        {PDFAnnotationSubtypeHighlight, drawHighlight},
        {PDFAnnotationSubtypeUnderline, drawUnderline},
        {PDFAnnotationSubtypeStrikeOut, drawStrikeOut},
        {PDFAnnotationSubtypeInk, drawInk},
        {PDFAnnotationSubtypeLine, drawLine},
        {PDFAnnotationSubtypeCircle, drawCircle},
        {PDFAnnotationSubtypeSquare, drawSquare},
        {PDFAnnotationSubtypeFreeText, drawFreeText},
        {PDFAnnotationSubtypeText, drawText},
        {PDFAnnotationSubtypeStamp, drawStamp},
    }};
    return icons;
}

QString imageName(const QString& type)
{
    return QStringLiteral("Ann_%1_18pt").arg(type);
}

} // namespace

const QStringList& ZVTypeIconImageNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TypeIcon& icon : typeIcons())
            list << imageName(icon.type);
        return list;
    }();
    return names;
}

void ZVRegisterTypeIconImages()
{
    for (const TypeIcon& icon : typeIcons()) {
        const QString name = imageName(icon.type);
        if (!ZVNamedImages::contains(name))
            ZVNamedImages::registerImage(name, ZVDrawnImage::draw(kIconSize, icon.draw));
    }
}
