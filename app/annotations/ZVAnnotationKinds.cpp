/*
 * Answers questions about an annotation by two routes: the kind predicates compare its type
 * string, while geometry, hits and editing state look at its C++ class with dynamic_cast. Hit
 * tests and enclosed bounds ask the ZVAnnotationBehaviour override first, then the ink and line
 * overloads, and fall back to plain rectangles last. The border setters build a whole new border
 * from the old one's values and hand it back to the annotation. The only state held here is two
 * function-local statics, the undo key table and the icon cache; everything else is read from the
 * annotation or its page on each call.
 */
#include "annotations/ZVAnnotationKinds.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"

#include "annotations/ZVAnnotationBehaviour.h"
#include "support/ZVGeometry.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVLineAnnotation.h"
#include "graphics/ZVNamedImages.h"
#include "graphics/ZVTypeIconImages.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFPage.h"

#include <QHash>
#include <QtDebug>

#include <cmath>

namespace YExtensions {

namespace {

const ZVAnnotationBehaviour* behaviour(const PDFAnnotation& a)
{
    // A cast across to a second base class: it gives null for an annotation whose class does not
    // derive from ZVAnnotationBehaviour, so callers test the result before using it.
    return dynamic_cast<const ZVAnnotationBehaviour*>(&a);
}

// A point is in a rectangle when it is on its lower or left edge or inside; never in an empty one.
bool pointInRect(QPointF p, const QRectF& r)
{
    // Written out because QRectF::contains counts the right and bottom edges as inside, which
    // would let two touching rectangles both claim a point on their shared edge.
    return r.width() > 0 && r.height() > 0 && p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top()
           && p.y() < r.bottom();
}

// Bounds reaching further from the page than the largest page a PDF describes (200 inches a side)
// are a damaged file's (a number set to 2147483647), not a drawing: the pointer passes through
// them, so a drag over the page draws instead of taking hold of what covers it all.
bool withinReachOfPage(const PDFAnnotation& a)
{
    constexpr qreal kLargestPageSide = 14400;
    const auto page = a.page();
    // Without a page the media box is an empty rectangle at the origin, so the allowed reach is
    // then -14400 to 14400 on both axes.
    const QRectF reach = (page ? page->boundsForBox(kPDFDisplayBoxMediaBox) : QRectF())
                             .adjusted(-kLargestPageSide, -kLargestPageSide, kLargestPageSide, kLargestPageSide);
    // Normalized so that bounds with a negative width or height are compared by their real edges.
    const QRectF r = a.bounds().normalized();
    return r.left() >= reach.left() && r.right() <= reach.right() && r.top() >= reach.top()
           && r.bottom() <= reach.bottom();
}

QRectF squareAround(QPointF centre, qreal side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

} // namespace

bool isHighlight(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeHighlight;
}
bool isUnderline(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeUnderline;
}
bool isStrikeOut(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeStrikeOut;
}
bool isInk(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeInk;
}
bool isLine(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeLine;
}
bool isCircle(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeCircle;
}
bool isSquare(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeSquare;
}
bool isFreeText(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeFreeText;
}
bool isText(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeText;
}
bool isStamp(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeStamp;
}
bool isLink(const PDFAnnotation& a)
{
    return a.type() == PDFAnnotationSubtypeLink;
}

bool isMarkup(const PDFAnnotation& a)
{
    return isHighlight(a) || isUnderline(a) || isStrikeOut(a);
}

bool isResizable(const PDFAnnotation& a)
{
    // Class and type string are both tested, so an annotation that is ink by either one gets no
    // resize handles.
    if (dynamic_cast<const PDFAnnotationInk*>(&a))
        return false;
    return !isMarkup(a) && !isInk(a) && !isText(a);
}

bool isMovable(const PDFAnnotation& a)
{
    return !isMarkup(a);
}
bool isEditable(const PDFAnnotation& a)
{
    return isText(a) || isFreeText(a);
}
bool isLiteral(const PDFAnnotation& a)
{
    return isMarkup(a) || isFreeText(a) || isText(a);
}
bool hasBorder(const PDFAnnotation& a)
{
    return !isMarkup(a);
}

bool isValid(const PDFAnnotation& a)
{
    const QString type = a.type();
    return type != PDFAnnotationSubtypePopup && type != PDFAnnotationSubtypeLink;
}

bool shouldDisplayOnOverlay(const PDFAnnotation& a)
{
    return isSquare(a) || isCircle(a) || isLine(a) || isInk(a) || isFreeText(a) || isText(a) || isStamp(a);
}

bool isEditing(const PDFAnnotation& a)
{
    const ZVAnnotationBehaviour* b = behaviour(a);
    return b && b->isEditing();
}

void setIsEditing(PDFAnnotation& a, bool editing)
{
    if (auto* b = dynamic_cast<ZVAnnotationBehaviour*>(&a))
        b->setIsEditing(editing);
}

bool isEmptyLine(const PDFAnnotation& a)
{
    // The dereferenced pointer selects the overload taking a PDFAnnotationLine. Were that
    // declaration not visible here, the call would bind back to this function and never end; the
    // ink and line calls further down depend on their overloads in the same way.
    const auto* line = dynamic_cast<const PDFAnnotationLine*>(&a);
    return line && isEmptyLine(*line);
}

int borderStyle(const PDFAnnotation& a)
{
    const auto border = a.border();
    return border ? border->style() : 0;
}

qreal borderLineWidth(const PDFAnnotation& a)
{
    const auto border = a.border();
    return border ? border->lineWidth() : 0.0;
}

QList<qreal> borderDashPattern(const PDFAnnotation& a)
{
    const auto border = a.border();
    return border ? border->dashPattern() : QList<qreal>();
}

void setBorderStyle(PDFAnnotation& a, int style)
{
    if (!hasBorder(a))
        return;
    const auto old = a.border();
    // Style 0 is what borderStyle reports for no border, so setting it must not bring one into
    // being.
    if (style == 0 && !old)
        return;
    // A fresh object is filled instead of changing the old one, so anything still holding the old
    // border, such as a recorded earlier value, keeps its numbers.
    PDFBorder border;
    if (old) {
        border.setLineWidth(old->lineWidth());
        border.setDashPattern(old->dashPattern());
    }
    border.setStyle(style);
    a.setBorder(border);
}

void setBorderLineWidth(PDFAnnotation& a, qreal width)
{
    if (!hasBorder(a))
        return;
    // Written as a negated comparison so that NaN also removes the border, which a test for width
    // <= 0 would let through.
    if (!(width > 0)) {
        a.setBorder(std::shared_ptr<PDFBorder>());
        return;
    }
    PDFBorder border;
    if (const auto old = a.border()) {
        border.setDashPattern(old->dashPattern());
        border.setStyle(old->style());
    }
    border.setLineWidth(width);
    a.setBorder(border);
}

void setBorderDashPattern(PDFAnnotation& a, const QList<qreal>& pattern)
{
    if (!hasBorder(a))
        return;
    const auto old = a.border();
    // An empty pattern only returns early where there is no border; on an existing border it goes
    // on and clears the dashes, keeping width and style.
    if (!old && pattern.isEmpty())
        return;
    PDFBorder border;
    if (old) {
        border.setLineWidth(old->lineWidth());
        border.setStyle(old->style());
    }
    border.setDashPattern(pattern);
    a.setBorder(border);
}

QRectF enclosedBounds(const PDFAnnotation& a)
{
    // An override may decline by returning an empty optional, in which case the general rules
    // below still apply.
    if (const ZVAnnotationBehaviour* b = behaviour(a)) {
        if (const auto own = b->enclosedBoundsOverride())
            return *own;
    }
    if (const auto* ink = dynamic_cast<const PDFAnnotationInk*>(&a))
        return enclosedBounds(*ink);
    return a.shownBounds();
}

bool hitTest(const PDFAnnotation& a, QPointF p)
{
    if (const ZVAnnotationBehaviour* b = behaviour(a)) {
        // The optional tells "no opinion" from "not hit": a contained false is final. Markup
        // always answers here, from its outline, so it never reaches the rectangle test.
        if (const auto own = b->hitTestOverride(p))
            return *own;
    }
    if (const auto* ink = dynamic_cast<const PDFAnnotationInk*>(&a))
        return hitTest(*ink, p);
    if (const auto* line = dynamic_cast<const PDFAnnotationLine*>(&a))
        return hitTest(*line, p);
    if (!pointInRect(p, enclosedBounds(a)) || !withinReachOfPage(a))
        return false;
    if (isCircle(a)) {
        const QRectF r = a.bounds();
        // The enclosed bounds passed the test above, but they can differ from the bounds, so the
        // divisors below need their own check.
        if (r.width() <= 0 || r.height() <= 0)
            return false;
        // Scales the offset from the centre so that the ellipse becomes a unit circle. With bounds
        // 100 by 50 centred on (50, 25), the point (90, 40) gives 0.8 and 0.6, whose squares add
        // up to 1.0, a hit on the very edge; (90, 45) gives 0.8 and 0.8, sum 1.28, a miss.
        const qreal dx = 2 * (p.x() - r.center().x()) / r.width();
        const qreal dy = 2 * (p.y() - r.center().y()) / r.height();
        return dx * dx + dy * dy <= 1.0;
    }
    return true;
}

QRectF displayRectForBounds(const PDFAnnotation& a, const QRectF& bounds, qreal lineWidth)
{
    // Bounds and width come from the arguments, not from the annotation, so a caller can ask for
    // the area of values it does not hold, such as those before a change.
    if (const auto* ink = dynamic_cast<const PDFAnnotationInk*>(&a))
        return displayRectForBounds(*ink, bounds, lineWidth);
    if (const auto* line = dynamic_cast<const PDFAnnotationLine*>(&a))
        return displayRectForBounds(*line, bounds, lineWidth);
    return bounds;
}

QRectF displayRect(const PDFAnnotation& a)
{
    return displayRectForBounds(a, a.bounds(), borderLineWidth(a));
}

ZVResizeHandle resizeHandleForPoint(const PDFAnnotation& a, QPointF p, qreal scaleFactor)
{
    // The scale is a divisor below: zero, negative, NaN and infinite values are turned away here.
    if (!isResizable(a) || !(scaleFactor > 0) || !std::isfinite(scaleFactor))
        return ZVResizeHandleNone;
    if (const auto* line = dynamic_cast<const PDFAnnotationLine*>(&a)) {
        // Dividing by the scale keeps the square the same size on screen: at scale 2 it is 4 page
        // units a side, reaching 2 units each way from the end point.
        const qreal side = 8.0 / scaleFactor;
        // A line's end points are stored relative to the corner of its bounds with the smallest x
        // and y, so the page point is moved into that frame before comparing.
        const QPointF q = p - a.bounds().topLeft();
        // The start is looked at first: a line whose ends still meet (the line tool's press has
        // just made it) is drawn out by its start, so its end stays where the drag began.
        if (squareAround(line->startPoint(), side).contains(q))
            return ZVResizeHandleMinX;
        if (squareAround(line->endPoint(), side).contains(q))
            return ZVResizeHandleMaxX;
        return ZVResizeHandleNone;
    }
    return ZVResizeHandleForPoint(p, 4.0 / scaleFactor, a.shownBounds());
}

void registerUserName(PDFAnnotation& a)
{
    const QVariant name = UserDefaults::standard().value(QString::fromLatin1(ZVUserNameKey));
    // A missing setting gives an invalid variant, which fails this test and leaves the present
    // name alone; the modification date below is set either way.
    if (name.typeId() == QMetaType::QString)
        a.setUserName(name.toString());
    a.setModificationDate(QDateTime::currentDateTime());
}

QStringList keysForValuesToObserveForUndo(const QString& type)
{
    // Built once, on the first call, and only read afterwards.
    static const QHash<QString, QStringList> table = [] {
        const QStringList common = {
            PDFAnnotationBoundsKeyPath, PDFAnnotationContentsKeyPath,         PDFAnnotationColorKeyPath,
            PDFAnnotationBorderKeyPath, PDFAnnotationModificationDateKeyPath, PDFAnnotationUserNameKeyPath};
        QHash<QString, QStringList> t;
        for (const QString& plain : {PDFAnnotationSubtypeHighlight, PDFAnnotationSubtypeUnderline,
                                     PDFAnnotationSubtypeStrikeOut, PDFAnnotationSubtypeInk, PDFAnnotationSubtypeText})
            t.insert(plain, common);
        t.insert(PDFAnnotationSubtypeLine,
                 common
                     + QStringList{PDFAnnotationStartLineStyleKeyPath, PDFAnnotationEndLineStyleKeyPath,
                                   PDFAnnotationStartPointKeyPath, PDFAnnotationEndPointKeyPath,
                                   PDFAnnotationBorderLineWidthKeyPath, PDFAnnotationBorderStyleKeyPath});
        const QStringList shape = common
                                  + QStringList{PDFAnnotationInteriorColorKeyPath, PDFAnnotationBorderLineWidthKeyPath,
                                                PDFAnnotationBorderStyleKeyPath};
        t.insert(PDFAnnotationSubtypeCircle, shape);
        t.insert(PDFAnnotationSubtypeSquare, shape);
        t.insert(
            PDFAnnotationSubtypeFreeText,
            common
                + QStringList{PDFAnnotationFontKeyPath, PDFAnnotationFontColorKeyPath, PDFAnnotationAlignmentKeyPath});
        return t;
    }();
    // A type without an entry, such as a stamp or a link, gets an empty list.
    return table.value(type);
}

QStringList keysForValuesToObserveForUndo(const PDFAnnotation& a)
{
    return keysForValuesToObserveForUndo(a.type());
}

QImage iconForType(const QString& type, qreal devicePixelRatio)
{
    // The cache is shared by all callers and has no lock, so calls must not overlap on different
    // threads.
    static QHash<QString, ZVDrawnImage> cache;
    const QString name = QStringLiteral("Ann_%1_18pt").arg(type);
    auto found = cache.constFind(name);
    if (found == cache.constEnd()) {
        // Registered at launch; a list shown before (or without) the launch's images has them too.
        ZVRegisterTypeIconImages();
        // A failed lookup is not stored, so the next request registers and looks again, and logs
        // again if the image is still absent.
        const ZVDrawnImage image = ZVNamedImages::imageNamed(name);
        if (image.isNull()) {
            qWarning().noquote() << QStringLiteral(">>> Not found image for: %1").arg(name);
            return QImage();
        }
        found = cache.insert(name, image);
    }
    // The cache holds the drawn image, not a bitmap, so one entry serves every pixel ratio.
    return found->representation(devicePixelRatio);
}

QImage typeIcon(const PDFAnnotation& a, qreal devicePixelRatio)
{
    return iconForType(a.type(), devicePixelRatio);
}

std::optional<PDFDestination> destination(const PDFAnnotation& a)
{
    const auto page = a.page();
    if (!page)
        return std::nullopt;
    const QRectF b = a.bounds();
    // In page space y grows upwards, so bottom(), the larger y, is the upper edge: bounds at (10,
    // 20) sized 30 by 40 give the point (10, 60).
    return PDFDestination(page, QPointF(b.left(), b.bottom()));
}

int pageIndex(const PDFAnnotation& a)
{
    const auto page = a.page();
    return page ? page->pageIndex() : -1;
}

std::vector<std::shared_ptr<PDFAnnotation>> validAnnotations(const PDFPage& page)
{
    std::vector<std::shared_ptr<PDFAnnotation>> result;
    for (const auto& annotation : page.annotations()) {
        // Null entries are skipped too, so callers can dereference each result. The list shares
        // ownership, so its annotations stay alive even if the page drops them.
        if (annotation && isValid(*annotation))
            result.push_back(annotation);
    }
    return result;
}

} // namespace YExtensions
