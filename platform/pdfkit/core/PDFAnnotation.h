#pragma once

#include <QRectF>
#include <QString>

#include <memory>

class PDFPage;

// Base of the annotation model. The annotation kinds the program edits build on this class;
// a page keeps its annotations as a list of these (PDFPage::annotations) and the document's
// writer brings them into the file. Annotations of kinds the model does not know stay in the
// page's MuPDF objects untouched.
class PDFAnnotation : public std::enable_shared_from_this<PDFAnnotation> {
public:
    PDFAnnotation() = default;
    virtual ~PDFAnnotation();
    PDFAnnotation(const PDFAnnotation&) = delete;
    PDFAnnotation& operator=(const PDFAnnotation&) = delete;

    // The PDF /Subtype name ("Highlight", "Ink", ...).
    virtual QString type() const = 0;

    // Page space.
    virtual QRectF bounds() const = 0;

    std::shared_ptr<PDFPage> page() const { return m_page.lock(); }

private:
    friend class PDFPage;
    std::weak_ptr<PDFPage> m_page;
};
