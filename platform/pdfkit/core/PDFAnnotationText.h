#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QTransform>

enum PDFTextAnnotationIconType : int {
    kPDFTextAnnotationIconComment = 0,
    kPDFTextAnnotationIconKey = 1,
    kPDFTextAnnotationIconNote = 2,
    kPDFTextAnnotationIconHelp = 3,
    kPDFTextAnnotationIconNewParagraph = 4,
    kPDFTextAnnotationIconParagraph = 5,
    kPDFTextAnnotationIconInsert = 6,
};

// A note: an icon on the page with text that opens on request.
class PDFAnnotationText : public PDFAnnotation {
public:
    explicit PDFAnnotationText(const QRectF& bounds = QRectF());

    PDFTextAnnotationIconType iconType() const { return m_iconType; }
    // Values outside PDFTextAnnotationIconType read as the note icon.
    void setIconType(int type);
    // Whether the note shows its text when the file is opened (/Open).
    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open);

    bool appearanceFollowsProperties() const override { return true; }

    // Where readers show a note's look drawn over `look` (page space) on a page turned by
    // `rotation`: the file's note keeps upright (the no-rotate flag), its rectangle moved so that
    // the upright look lands over the place the page shows `look` at. Page space to page space;
    // the identity on an upright page.
    static QTransform uprightTransform(const QRectF& look, int rotation);
    // Whether the note shows upright on a turned page: the program's own look always does (the
    // file gets it with the no-rotate flag), a look still as the file gave it where the file
    // says so.
    bool keepsUpright() const;
    // The bounds turned by uprightTransform where the note keeps upright on a turned page.
    QRectF shownBoundsFor(const QRectF& bounds) const override;

    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    PDFTextAnnotationIconType m_iconType = kPDFTextAnnotationIconNote;
    bool m_isOpen = false;
};
