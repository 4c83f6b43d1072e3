#pragma once

#include "annotations/ZVAnnotationBehaviour.h"

#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFSelection.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PDFDocument;
class PDFPage;

// The program's class of highlights, underlines and strike-outs: built over a text selection
// with one quadrilateral per line, hit where its outline around the lines is, and answering the
// text it covers when it holds no contents of its own.
//
// The line rectangles, the outline and the covered text are worked out once and kept, since hit
// testing and the selection frame ask for them on every press and redraw; each is worked out
// again only when what it was made from (bounds, quadrilaterals, kind, page) has changed.
// Main thread only.
class ZVAnnotationMarkup : public PDFAnnotationMarkup, public ZVAnnotationBehaviour {
public:
    using PDFAnnotationMarkup::PDFAnnotationMarkup;

    // A new annotation on no page over `selection`: one quadrilateral per line of visible text
    // on the selection's first page (lines on other pages are left out), in page space and with
    // its corners upper-left, upper-right, lower-left, lower-right as the text runs (whatever the
    // page's turn), the colour of the kind's "Ann_" setting and the
    // selected text as contents. Without such a line the annotation is bare: no bounds, no
    // quadrilaterals, nothing set. Never null.
    static std::shared_ptr<ZVAnnotationMarkup> annotationWith(const PDFSelection& selection, PDFMarkupType type);

    // The stored contents; when they are null or empty, the text under the quadrilaterals (the
    // stored value is left alone, so reading never counts as a change of the document).
    QString contents() const override;

    // The text under the quadrilaterals; none while the annotation is on no page of a document.
    std::optional<PDFSelection> selection() const;

    // One rectangle per whole quadrilateral (four points; a last incomplete group is ignored),
    // in page space and in the order of the quadrilaterals.
    QList<QRectF> rectsInPageCoordinate() const;

    // One closed polygon up the right-hand and down the left-hand edges of the line rectangles
    // (widened by 2 on each side; a highlight also grown by 1 at top and bottom, an underline
    // moved down by 1), stepping between neighbouring lines halfway between them. Empty without
    // quadrilaterals. Non-zero winding.
    QPainterPath enclosedPath() const;

    // Whether the page-space point lies inside enclosedPath.
    bool hitTest(QPointF point) const;

    // ZVAnnotationBehaviour
    std::optional<bool> hitTestOverride(QPointF point) const override { return hitTest(point); }
    std::shared_ptr<PDFAnnotation> makeBlank() const override;

private:
    struct RectsCache {
        QRectF bounds;
        QList<QPointF> points;
        QList<QRectF> rects;
    };
    struct PathCache {
        QList<QRectF> rects;
        QString type;
        QPainterPath path;
    };
    // The covered text as character ranges of the page, not as a selection: a selection holds
    // its pages, and the page holds this annotation, so a kept selection would keep the page,
    // its document's file and everything on it alive for ever.
    struct SelectionCache {
        QList<QRectF> rects;
        std::weak_ptr<PDFPage> page;
        std::weak_ptr<PDFDocument> document;
        std::vector<std::pair<int, int>> ranges; // location, length
    };

    mutable std::optional<RectsCache> m_rects;
    mutable std::optional<PathCache> m_path;
    mutable std::optional<SelectionCache> m_selection;
};
