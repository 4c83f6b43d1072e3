#include "pdfkit/core/PDFBorder.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"

#include <cmath>

PDFBorder::PDFBorder(qreal lineWidth, PDFBorderStyle style, QList<qreal> dashPattern)
{
    setLineWidth(lineWidth);
    setStyle(style);
    setDashPattern(dashPattern);
}

PDFBorder::PDFBorder(const PDFBorder& other)
    : m_lineWidth(other.m_lineWidth)
    , m_style(other.m_style)
    , m_dashPattern(other.m_dashPattern)
{
}

PDFBorder& PDFBorder::operator=(const PDFBorder& other)
{
    if (this == &other)
        return *this;
    if (m_owner) {
        // Assigning into a live border is a change of every part at once.
        m_owner->borderWillChange(PDFAnnotationBorderKeyPath);
        m_lineWidth = other.m_lineWidth;
        m_style = other.m_style;
        m_dashPattern = other.m_dashPattern;
        m_owner->borderDidChange(PDFAnnotationBorderKeyPath);
        return *this;
    }
    m_lineWidth = other.m_lineWidth;
    m_style = other.m_style;
    m_dashPattern = other.m_dashPattern;
    return *this;
}

void PDFBorder::setLineWidth(qreal width)
{
    if (!std::isfinite(width) || width < 0)
        width = 0;
    if (m_owner)
        m_owner->borderWillChange(PDFAnnotationBorderLineWidthKeyPath);
    m_lineWidth = width;
    if (m_owner)
        m_owner->borderDidChange(PDFAnnotationBorderLineWidthKeyPath);
}

void PDFBorder::setStyle(int style)
{
    if (style < kPDFBorderStyleSolid || style > kPDFBorderStyleUnderline)
        return;
    if (m_owner)
        m_owner->borderWillChange(PDFAnnotationBorderStyleKeyPath);
    m_style = PDFBorderStyle(style);
    if (m_owner)
        m_owner->borderDidChange(PDFAnnotationBorderStyleKeyPath);
}

void PDFBorder::setDashPattern(const QList<qreal>& pattern)
{
    QList<qreal> clean;
    bool anyPositive = false;
    for (qreal v : pattern) {
        if (!std::isfinite(v) || v < 0) {
            clean.clear();
            anyPositive = false;
            break;
        }
        anyPositive = anyPositive || v > 0;
        clean.push_back(v);
    }
    if (!anyPositive)
        clean.clear();
    if (m_owner)
        m_owner->borderWillChange(PDFAnnotationBorderDashPatternKeyPath);
    m_dashPattern = clean;
    if (m_owner)
        m_owner->borderDidChange(PDFAnnotationBorderDashPatternKeyPath);
}

QList<qreal> PDFBorder::drawnDashPattern() const
{
    if (m_style != kPDFBorderStyleDashed)
        return {};
    return m_dashPattern.isEmpty() ? QList<qreal>{3.0} : m_dashPattern;
}

bool PDFBorder::operator==(const PDFBorder& other) const
{
    return m_lineWidth == other.m_lineWidth && m_style == other.m_style && m_dashPattern == other.m_dashPattern;
}
