#pragma once

#include "pdfkit/core/PDFAnnotation.h"

// The pop-up window of another annotation. Whether it is open here is display state only.
class PDFAnnotationPopup : public PDFAnnotation {
public:
    explicit PDFAnnotationPopup(const QRectF& bounds = QRectF())
        : PDFAnnotation(PDFAnnotationSubtypePopup, bounds)
    {
    }
    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open) { m_isOpen = open; }

private:
    friend struct PDFAnnotationReader;
    bool m_isOpen = false;
};
