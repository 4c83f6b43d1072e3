#include "annotations/ZVAnnotationMarkup.h"

#include "annotations/ZVAnnotationKinds.h"
#include "support/ZVCharacterSets.h"
#include "support/ZVColorDefaults.h"
#include "annotations/ZVSelectionHelpers.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QHash>
#include <QPolygonF>

namespace {

// The colour setting of each kind.
QString colorKeyForType(const QString& type)
{
    static const QHash<QString, QString> keys = {
        {PDFAnnotationSubtypeHighlight, QString::fromLatin1(ZVAnnHighlightColorKey)},
        {PDFAnnotationSubtypeUnderline, QString::fromLatin1(ZVAnnUnderlineColorKey)},
        {PDFAnnotationSubtypeStrikeOut, QString::fromLatin1(ZVAnnStrikeOutColorKey)},
    };
    return keys.value(type);
}

// A line rectangle as the outline wants it: room on either side, and for a highlight above and
// below; an underline's stroke sits just below its line.
QRectF outlineRect(const QRectF& r, const PDFAnnotation& a)
{
    if (YExtensions::isUnderline(a))
        return QRectF(r.x() - 2, r.y() - 1, r.width() + 4, r.height());
    if (YExtensions::isStrikeOut(a))
        return QRectF(r.x() - 2, r.y(), r.width() + 4, r.height());
    return QRectF(r.x() - 2, r.y() - 1, r.width() + 4, r.height() + 2);
}

// Page space has y upwards: the first rectangle is the top line of ordinary text, and QRectF's
// top() is a rectangle's lower edge, bottom() its upper one.
QPainterPath outlineAround(const QList<QRectF>& a)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const qsizetype n = a.size();
    if (n == 0)
        return path;
    const QRectF& last = a[n - 1];
    path.moveTo(last.left(), last.top());
    path.lineTo(last.right(), last.top());
    for (qsizetype i = n - 2; i >= 0; --i) {
        const qreal m = (a[i + 1].bottom() + a[i].top()) / 2;
        path.lineTo(a[i + 1].right(), m);
        path.lineTo(a[i].right(), m);
    }
    path.lineTo(a[0].right(), a[0].bottom());
    path.lineTo(a[0].left(), a[0].bottom());
    for (qsizetype i = 1; i < n; ++i) {
        const qreal m = (a[i - 1].top() + a[i].bottom()) / 2;
        path.lineTo(a[i - 1].left(), m);
        path.lineTo(a[i].left(), m);
    }
    if (n > 1)
        path.lineTo(last.left(), last.top());
    path.closeSubpath();
    return path;
}

} // namespace

std::shared_ptr<ZVAnnotationMarkup> ZVAnnotationMarkup::annotationWith(const PDFSelection& selection,
                                                                       PDFMarkupType type)
{
    // Each line part's quadrilateral as the text itself runs, not as the page is turned: a
    // reader takes the first two points for the top edge of the words, draws an underline along
    // the last two and sizes a highlight's rounded ends by the distance between the two edges.
    QList<QPolygonF> quads;
    QRectF bounds;
    const auto page = YExtensions::safeFirstPage(selection);
    if (page) {
        for (const PDFSelection& line : selection.selectionsByLine()) {
            if (!YExtensions::containsNonWhitespaceAndNewline(line.string()))
                continue;
            for (const QPolygonF& quad : line.quadsForPage(page.get())) {
                const QRectF r = quad.boundingRect();
                if (quad.size() != 4 || !(r.width() > 0 && r.height() > 0))
                    continue;
                quads.push_back(quad);
                bounds = bounds.isNull() ? r : bounds.united(r);
            }
        }
    }
    QList<QPointF> points;
    for (const QPolygonF& quad : quads) {
        // The selection's corners go lower-left, lower-right, upper-right, upper-left; a file's
        // go upper-left, upper-right, lower-left, lower-right.
        for (const int corner : {3, 2, 0, 1})
            points.push_back(quad[corner] - bounds.topLeft());
    }
    if (points.isEmpty())
        return std::make_shared<ZVAnnotationMarkup>();

    auto annotation = std::make_shared<ZVAnnotationMarkup>(bounds);
    annotation->setMarkupType(type);
    annotation->setQuadrilateralPoints(points);
    annotation->setColor(YExtensions::colorForKey(UserDefaults::standard(), colorKeyForType(annotation->type())));
    const QString text = selection.string();
    annotation->setContents(text.isEmpty() ? QString() : text);
    return annotation;
}

QString ZVAnnotationMarkup::contents() const
{
    const QString stored = PDFAnnotationMarkup::contents();
    if (!stored.isEmpty())
        return stored;
    const auto covered = selection();
    return covered ? covered->string() : stored;
}

QList<QRectF> ZVAnnotationMarkup::rectsInPageCoordinate() const
{
    const QRectF b = bounds();
    const QList<QPointF> points = quadrilateralPoints();
    if (m_rects && m_rects->bounds == b && m_rects->points == points)
        return m_rects->rects;
    QList<QRectF> rects;
    for (qsizetype i = 0; i + 4 <= points.size(); i += 4)
        rects.push_back(QPolygonF(points.mid(i, 4)).boundingRect().translated(b.topLeft()));
    m_rects = RectsCache{b, points, rects};
    return rects;
}

QPainterPath ZVAnnotationMarkup::enclosedPath() const
{
    const QList<QRectF> rects = rectsInPageCoordinate();
    const QString kind = type();
    if (m_path && m_path->rects == rects && m_path->type == kind)
        return m_path->path;
    QList<QRectF> adjusted;
    adjusted.reserve(rects.size());
    for (const QRectF& r : rects)
        adjusted.push_back(outlineRect(r, *this));
    m_path = PathCache{rects, kind, outlineAround(adjusted)};
    return m_path->path;
}

bool ZVAnnotationMarkup::hitTest(QPointF point) const
{
    return enclosedPath().contains(point);
}

std::optional<PDFSelection> ZVAnnotationMarkup::selection() const
{
    const auto page = this->page();
    const auto document = page ? page->document() : nullptr;
    if (!document)
        return std::nullopt;
    const QList<QRectF> rects = rectsInPageCoordinate();
    if (m_selection && m_selection->rects == rects && m_selection->page.lock() == page
        && m_selection->document.lock() == document) {
        PDFSelection kept(document);
        for (const auto& [location, length] : m_selection->ranges)
            kept.addSelection(PDFSelection(page, location, length));
        return kept;
    }
    PDFSelection covered(document);
    for (const QRectF& r : rects)
        covered.addSelection(page->selectionForRect(r.adjusted(-1, -1, 1, 1)));
    std::vector<std::pair<int, int>> ranges;
    for (const PDFTextRange& range : covered.ranges())
        ranges.emplace_back(range.location, range.length);
    m_selection = SelectionCache{rects, page, document, std::move(ranges)};
    return covered;
}

std::shared_ptr<PDFAnnotation> ZVAnnotationMarkup::makeBlank() const
{
    return std::make_shared<ZVAnnotationMarkup>();
}
