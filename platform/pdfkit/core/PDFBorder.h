#pragma once

#include <QList>
#include <QMetaType>

class PDFAnnotation;

enum PDFBorderStyle : int {
    kPDFBorderStyleSolid = 0,
    kPDFBorderStyleDashed = 1,
    kPDFBorderStyleBeveled = 2,
    kPDFBorderStyleInset = 3,
    kPDFBorderStyleUnderline = 4,
};

// The border of an annotation: line width, style and dash pattern.
//
// The border an annotation answers (PDFAnnotation::border) is live: changing it changes the
// annotation and is reported to the annotation's observers as "border.lineWidth",
// "border.style" or "border.dashPattern". A border made on its own, or copied, belongs to no
// annotation; giving it to one (setBorder) hands over a copy.
class PDFBorder {
public:
    PDFBorder() = default;
    PDFBorder(qreal lineWidth, PDFBorderStyle style, QList<qreal> dashPattern = {});
    // Copies the values only, never the owner.
    PDFBorder(const PDFBorder& other);
    PDFBorder& operator=(const PDFBorder& other);

    qreal lineWidth() const { return m_lineWidth; }
    // Negative and non-finite widths read as 0.
    void setLineWidth(qreal width);
    PDFBorderStyle style() const { return m_style; }
    // Values outside the known styles are refused (the style stays).
    void setStyle(int style);
    // Lengths of drawn and skipped parts, alternating. Empty for none.
    QList<qreal> dashPattern() const { return m_dashPattern; }
    // Negative, non-finite and all-zero patterns are treated as none.
    void setDashPattern(const QList<qreal>& pattern);
    // The pattern the border is drawn and written with: a dashed border without a pattern of its
    // own dashes 3 on, 3 off, as PDF readers draw /BS /S /D without /D; the other styles draw solid
    // (empty).
    QList<qreal> drawnDashPattern() const;

    bool operator==(const PDFBorder& other) const;

private:
    friend class PDFAnnotation;
    qreal m_lineWidth = 1.0;
    PDFBorderStyle m_style = kPDFBorderStyleSolid;
    QList<qreal> m_dashPattern;
    PDFAnnotation* m_owner = nullptr;
};

Q_DECLARE_METATYPE(PDFBorder)
