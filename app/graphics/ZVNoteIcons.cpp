// The annotation-tool icons, 21 x 19 points each, drawn with the origin at the lower-left corner.

#include "graphics/ZVDrawnImage.h"
#include "graphics/ZVImageShadow.h"
#include "graphics/ZVNamedImages.h"
#include "support/ZVPathHelpers.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using YExtensions::polygon;

const QSizeF kNoteSize(21, 19);

// Blur radius 2 for all of them.
const ZVImageShadow kShadowDark{QPointF(0, 0), 2, QColor::fromRgbF(0, 0, 0, 1.0f)};
// With y upwards, the offset of -1 drops the shadow one point down the screen.
const ZVImageShadow kShadowBelow{QPointF(0, -1), 2, QColor::fromRgbF(0, 0, 0, 0.5f)};
const ZVImageShadow kShadowSoft{QPointF(0, 0), 2, QColor::fromRgbF(0, 0, 0, 0.8f)};
const ZVImageShadow kShadowRed{QPointF(0, 0), 2, QColor::fromRgbF(0.7f, 0, 0, 1.0f)};

const QColor kDarkRed = QColor::fromRgbF(0.768f, 0, 0);
const QColor kBarRed = QColor::fromRgbF(0.766f, 0, 0);
const QColor kArrowRed = QColor::fromRgbF(0.706f, 0, 0);

QColor rgb(float r, float g, float b)
{
    return QColor::fromRgbF(r, g, b);
}

void fill(QPainter& p, const QPainterPath& path, const QColor& color)
{
    p.fillPath(path, color);
}

// Mitred joins keep the square's corners sharp, and flat caps end an open curve exactly at its end
// points.
void stroke(QPainter& p, const QPainterPath& path, const QColor& color, qreal width)
{
    p.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

// A gradient from `bottom` to `top` over the path's height (an angle of 90 degrees).
void fillVerticalGradient(QPainter& p, const QPainterPath& path, const QColor& bottom, const QColor& top)
{
    // QRectF calls the smaller y its top. In this y-up space that is the lower edge on screen, so
    // stop 0 takes `bottom`.
    const QRectF bounds = path.boundingRect();
    QLinearGradient gradient(QPointF(0, bounds.top()), QPointF(0, bounds.bottom()));
    gradient.setColorAt(0, bottom);
    gradient.setColorAt(1, top);
    p.fillPath(path, gradient);
}

// The capital A with its counter cut out, its base at y 5 + dy.
QPainterPath letterA(qreal dy)
{
    // The second polygon lies inside the first, and the odd-even rule turns it into a hole
    // whichever way the two are wound. What is left between y 7 and y 9 is the crossbar. The rule
    // has to be set on the path itself, as fillPath follows it.
    QPainterPath path = polygon({{5.5, 5}, {9.5, 15}, {11.5, 15}, {15.5, 5}, {13.5, 5}, {12.7, 7}, {8.3, 7}, {7.5, 5}});
    path.addPath(polygon({{9.1, 9}, {11.9, 9}, {10.5, 12.5}}));
    path.setFillRule(Qt::OddEvenFill);
    return path.translated(0, dy);
}

void drawTextNote(QPainter& p)
{
    // One white silhouette of the whole pencil casts the shadow, and the coloured parts then cover
    // it. Given shadows of their own, the parts would darken one another where they meet.
    ZVDrawWithShadow(p, kShadowSoft, [](QPainter& layer) {
        fill(layer, polygon({{5, 5}, {9, 6}, {16, 13}, {16, 14}, {14, 16}, {13, 16}, {6, 9}}), Qt::white);
    });
    // The pencil's body in three lengthwise bands, then the bared wood and the lead.
    fill(p, polygon({{9, 7}, {16, 14}, {14, 16}, {7, 9}}), rgb(1, 0.835f, 0));
    fill(p, polygon({{9, 6}, {16, 13}, {16, 14}, {9, 7}}), rgb(1, 0.745f, 0));
    fill(p, polygon({{7, 9}, {14, 16}, {13, 16}, {6, 9}}), rgb(1, 0.925f, 0));
    fill(p, polygon({{6, 6.5}, {7, 9}, {6, 9}, {5.5, 7}}), rgb(1, 0.98f, 0.9f));
    fill(p, polygon({{6.5, 6}, {9, 7}, {7, 9}, {6, 6.5}}), rgb(1, 0.95f, 0.8f));
    fill(p, polygon({{7, 5.5}, {9, 6}, {9, 7}, {6.5, 6}}), rgb(0.85f, 0.75f, 0.6f));
    fill(p, polygon({{5, 5}, {7, 5.5}, {5.5, 7}}), Qt::black);
}

// The bubble's rounded rectangle from (3, 6) to (17, 16), radius 3.
QPainterPath bubbleBody()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 6, 14, 10), 3, 3);
    return path;
}

void drawAnchoredNote(QPainter& p)
{
    ZVDrawWithShadow(p, kShadowDark, [](QPainter& layer) {
        // Under the odd-even rule the two rectangles become holes in the bubble, a dot below and a
        // bar above, through which the blurred shadow shows. The tail only touches the body along
        // y 6; if it overlapped, the overlap would turn into a hole too.
        QPainterPath bubble = bubbleBody();
        bubble.addPath(polygon({{9, 6}, {8, 3}, {12, 6}}));
        bubble.addRect(9, 7, 2, 2);
        bubble.addRect(9, 10, 2, 4);
        bubble.setFillRule(Qt::OddEvenFill);
        fill(layer, bubble, Qt::white);
    });
    // The lower part shaded: the bubble's rounded bottom up to y 10, square at the top.
    QPainterPath lower = bubbleBody().intersected(polygon({{0, 0}, {21, 0}, {21, 10}, {0, 10}}));
    // The dot is taken out of the shading as well, or the gradient would fill the hole cut above.
    // The bar needs no such step because it starts at y 10, where the shading ends.
    QPainterPath dot;
    dot.addRect(9, 7, 2, 2);
    lower = lower.subtracted(dot);
    fillVerticalGradient(p, lower, QColor::fromRgbF(0.988f, 0.988f, 0.988f), QColor::fromRgbF(0.762f, 0.762f, 0.762f));
}

void drawCircleNote(QPainter& p)
{
    // The two-point stroke reaches one point to either side of the ellipse's outline, so the ring
    // spans x 3 to 18 and y 4 to 16 and leaves room for the shadow inside the 21 x 19 image.
    ZVDrawWithShadow(p, kShadowBelow, [](QPainter& layer) {
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(4, 5, 13, 10));
        stroke(layer, ellipse, kDarkRed, 2);
    });
}

void drawSquareNote(QPainter& p)
{
    ZVDrawWithShadow(p, kShadowBelow, [](QPainter& layer) {
        QPainterPath rect;
        // The stroke is centred on whole coordinates and two points wide, so its straight edges
        // also fall on whole points and stay crisp at ratios 1 and 2.
        rect.addRect(QRectF(4, 5, 13, 10));
        stroke(layer, rect, kDarkRed, 2);
    });
}

void drawHighlightNote(QPainter& p)
{
    QPainterPath square;
    square.addRect(QRectF(3, 2, 15, 16));
    // The background goes down first and without a shadow; the letter's red glow must fall on top
    // of it.
    fillVerticalGradient(p, square, rgb(1, 0.925f, 0), rgb(1, 0.745f, 0));
    ZVDrawWithShadow(p, kShadowRed, [](QPainter& layer) { fill(layer, letterA(0), Qt::white); });
}

void drawUnderlineNote(QPainter& p)
{
    // Raised by one point, the letter stands on y 6 and the bar's top is at y 5, which leaves a
    // one-point gap.
    ZVDrawWithShadow(p, kShadowDark, [](QPainter& layer) { fill(layer, letterA(1), Qt::white); });
    p.fillRect(QRectF(2, 3, 17, 2), kBarRed);
}

void drawStrikeOutNote(QPainter& p)
{
    // Lowered by one point, the letter runs from y 4 to y 14. The bar is painted after it, so it
    // crosses over the letter at y 7 to 9.
    ZVDrawWithShadow(p, kShadowDark, [](QPainter& layer) { fill(layer, letterA(-1), Qt::white); });
    p.fillRect(QRectF(2, 7, 17, 2), kBarRed);
}

void drawLineNote(QPainter& p)
{
    ZVDrawWithShadow(p, kShadowBelow, [](QPainter& layer) {
        // The arrow is symmetric about y 11: a shaft two points thick from x 3 to 15, then a head
        // seven points wide with its tip at x 18.5.
        fill(layer, polygon({{3, 10}, {15, 10}, {15, 7.5}, {18.5, 11}, {15, 14.5}, {15, 12}, {3, 12}}), kArrowRed);
    });
}

void drawInkNote(QPainter& p)
{
    ZVDrawWithShadow(p, kShadowBelow, [](QPainter& layer) {
        QPainterPath curve;
        // The control points on either side of the joint at (10.5, 10), which are (13, 5) and (8,
        // 15), lie on one line through it, so the two curves meet without a kink.
        curve.moveTo(4, 9);
        curve.cubicTo(10, 5, 13, 5, 10.5, 10);
        curve.cubicTo(8, 15, 11, 15, 17, 11);
        stroke(layer, curve, kArrowRed, 2);
    });
}

struct NoteIcon {
    const char* name;
    void (*draw)(QPainter&);
};

// Both the list of names and the drawing loop walk this table, so a new icon needs only a row
// here. Its order is the order of noteImageNames().
const NoteIcon kNoteIcons[] = {
    {"TextNote", drawTextNote},           {"AnchoredNote", drawAnchoredNote},   {"CircleNote", drawCircleNote},
    {"SquareNote", drawSquareNote},       {"HighlightNote", drawHighlightNote}, {"UnderlineNote", drawUnderlineNote},
    {"StrikeOutNote", drawStrikeOutNote}, {"LineNote", drawLineNote},           {"InkNote", drawInkNote},
};

} // namespace

const QStringList& ZVDrawnImage::noteImageNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const NoteIcon& icon : kNoteIcons)
            list << QString::fromLatin1(icon.name);
        return list;
    }();
    return names;
}

void ZVDrawnImage::makeNoteImages()
{
    for (const NoteIcon& icon : kNoteIcons) {
        const QString name = QString::fromLatin1(icon.name);
        // Testing first also saves the drawing, not just the registration. A picture registered
        // earlier under the same name stays, whereas registerImage alone would replace it.
        if (!ZVNamedImages::contains(name))
            ZVNamedImages::registerImage(name, draw(kNoteSize, icon.draw));
    }
}

void ZVDrawnImage::makeImages()
{
    makeNoteImages();
    makeCursorImages();
}
