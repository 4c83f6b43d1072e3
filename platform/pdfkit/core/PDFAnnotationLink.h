#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QUrl>

class PDFAction;
class PDFDestination;

// A link area, as read from the file (links are not made or edited here).
class PDFAnnotationLink : public PDFAnnotation {
public:
    explicit PDFAnnotationLink(const QRectF& bounds = QRectF())
        : PDFAnnotation(PDFAnnotationSubtypeLink, bounds)
    {
    }
    // The web address of a URI link; empty otherwise.
    QUrl url() const { return m_url; }
    // What the link does, resolved like the page's links (PDFPage::links); null when the page
    // has no link at this place or the link does nothing the layer knows.
    std::shared_ptr<PDFAction> action() const;
    // The destination of a go-to link; null for other links.
    std::shared_ptr<PDFDestination> destination() const;

private:
    friend struct PDFAnnotationReader;
    QUrl m_url;
};
