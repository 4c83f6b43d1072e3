#pragma once

#include "document/ZVBookmark.h"
#include "pdfkit/core/PDFPage.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The page of every document the program shows: a page with a stable identifier, a bookmark
// flag, the geometry of the bookmark ribbon at its top-right corner, themed thumbnails and a hit
// test that also finds the annotations the program draws itself. Main thread only.
class ZVPage : public PDFPage, public ZVBookmarkablePage {
public:
    ZVPage() = default;

    // A random UUID in upper case, made on the first request and the same ever after.
    QString uuid();

    // Set and cleared by the document's bookmark list.
    bool isBookmarked() const override { return m_isBookmarked; }
    void setIsBookmarked(bool bookmarked) override { m_isBookmarked = bookmarked; }

    // The area around the ribbon that reacts to the pointer, in page space (y up), reaching the
    // top-right corner of a page of `pageSize`.
    static QRectF bookmarkIndicatorHotArea(qreal scale, QSizeF pageSize);
    // The ribbon: 20 x 40 units at scale 1 with a notch a third of its height deep, hanging from
    // the top edge 10 units left of the right edge (the 10 does not scale). Page space, y up.
    static QPainterPath createBookmarkIndicatorPath(qreal scale, QSizeF pageSize);

    // The page's box fitted into `size` on the current theme's page background, with the ribbon
    // when bookmarked and a frame of the theme's border colour. Null when the page cannot be
    // drawn.
    QImage thumbnail(QSize size, PDFDisplayBox box) const;

    // The topmost annotation the page draws under `point` (page space), else the first one the
    // program draws over the page (hidden from renders) under it; null when none. Each kind is
    // hit by its own shape (YExtensions::hitTest); annotations whose file flags hide them are
    // skipped. Links and pop-ups are part of the page's drawing and are found too.
    std::shared_ptr<PDFAnnotation> annotationAtPoint(QPointF point) const;

private:
    QString m_uuid;
    bool m_isBookmarked = false;
};
