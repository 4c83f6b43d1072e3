#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QUrl>

// A rubber stamp. A stamp read from a file keeps its own appearance (often an image); a stamp
// made here is drawn from its name.
class PDFAnnotationStamp : public PDFAnnotation {
public:
    explicit PDFAnnotationStamp(const QRectF& bounds = QRectF());

    // "Approved", "Draft", ... (the PDF /Name).
    QString name() const { return m_name; }
    void setName(const QString& name);

    bool appearanceFollowsProperties() const override;
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    friend struct PDFAnnotationReader;
    QString m_name = QStringLiteral("Draft");
    bool m_fromFile = false;
};

class PDFAction;
class PDFDestination;

// A link area, as read from the file (links are not made or edited here).
class PDFAnnotationLink : public PDFAnnotation {
public:
    explicit PDFAnnotationLink(const QRectF& bounds = QRectF()) : PDFAnnotation(PDFAnnotationSubtypeLink, bounds) {}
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

// The pop-up window of another annotation. Whether it is open here is display state only.
class PDFAnnotationPopup : public PDFAnnotation {
public:
    explicit PDFAnnotationPopup(const QRectF& bounds = QRectF()) : PDFAnnotation(PDFAnnotationSubtypePopup, bounds) {}
    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open) { m_isOpen = open; }

private:
    friend struct PDFAnnotationReader;
    bool m_isOpen = false;
};
