#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QByteArray>
#include <QPointF>

#include <memory>
#include <vector>

class PDFPage;

// A place in a document: a page, a point in that page's space and an optional zoom.
// The page is held weakly: a destination never keeps a removed page alive.
class PDFDestination {
public:
    PDFDestination(const std::shared_ptr<PDFPage>& page, QPointF point);

    std::shared_ptr<PDFPage> page() const { return m_page.lock(); }
    QPointF point() const { return m_point; }
    void setPoint(QPointF point)
    {
        m_point = point;
        m_fitKind.clear();
        m_fitNumbers.clear();
    }

    // kPDFDestinationUnspecifiedValue when the destination keeps the viewer's zoom.
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom)
    {
        m_zoom = zoom;
        m_fitKind.clear();
        m_fitNumbers.clear();
    }

    // The view the file's destination names where it is no point and zoom: its kind ("Fit",
    // "FitH", "FitV", "FitR", "FitB", "FitBH" or "FitBV") and its numbers as the file gives them,
    // in the page's user space (NaN where it gives null). Empty for a point and a zoom. The file
    // written names the same view again; setting the point or the zoom makes a point and a zoom.
    const QByteArray& fitKind() const { return m_fitKind; }
    const std::vector<qreal>& fitNumbers() const { return m_fitNumbers; }
    void setFit(const QByteArray& kind, std::vector<qreal> numbers)
    {
        m_fitKind = kind;
        m_fitNumbers = std::move(numbers);
    }

    // Orders destinations by page index, then top to bottom, then left to right
    // (-1, 0, 1). Destinations on pages of different documents compare as equal.
    int compare(const PDFDestination& other) const;

private:
    std::weak_ptr<PDFPage> m_page;
    QPointF m_point;
    qreal m_zoom = kPDFDestinationUnspecifiedValue;
    QByteArray m_fitKind;
    std::vector<qreal> m_fitNumbers;
};
