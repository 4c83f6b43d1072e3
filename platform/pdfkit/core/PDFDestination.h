#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QPointF>

#include <memory>

class PDFPage;

// A place in a document: a page, a point in that page's space and an optional zoom.
// The page is held weakly: a destination never keeps a removed page alive.
class PDFDestination {
public:
    PDFDestination(const std::shared_ptr<PDFPage>& page, QPointF point);

    std::shared_ptr<PDFPage> page() const { return m_page.lock(); }
    QPointF point() const { return m_point; }
    void setPoint(QPointF point) { m_point = point; }

    // kPDFDestinationUnspecifiedValue when the destination keeps the viewer's zoom.
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom) { m_zoom = zoom; }

    // Orders destinations by page index, then top to bottom, then left to right
    // (-1, 0, 1). Destinations on pages of different documents compare as equal.
    int compare(const PDFDestination& other) const;

private:
    std::weak_ptr<PDFPage> m_page;
    QPointF m_point;
    qreal m_zoom = kPDFDestinationUnspecifiedValue;
};
