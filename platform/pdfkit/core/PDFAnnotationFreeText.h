#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QFont>

#include <optional>

// Text alignment values as the platform numbers them.
enum NSTextAlignment : int {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentRight = 1,
    NSTextAlignmentCenter = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

// Text in a box. The colour is the background (clear or invalid for none); the text is drawn in
// the font and font colour.
//
// In the file, the text is drawn in the nearest standard PDF family (Helvetica for sans-serif
// and unknown families, Times for serif, Courier for fixed pitch): other readers have nothing
// else to draw it with. The requested family, size, weight, slant, colour and alignment are kept
// in the standard default style (/DS), so reading the file back gives the requested font again;
// a box whose words another program styled in rich text (/RC) gets a rich text saying its words
// in that style. Reading takes the style from /DA, then /DS, then /RC, each later one winning.
class PDFAnnotationFreeText : public PDFAnnotation {
public:
    explicit PDFAnnotationFreeText(const QRectF& bounds = QRectF());

    // Family and point size.
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& color);
    NSTextAlignment alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    // The turn of the box's text in its page's unturned space, counter-clockwise in degrees (0,
    // 90, 180 or 270; the file's /Rotate): the text reads upright where the page is shown turned
    // by as much. None for a box that follows its page, as the program's own boxes do: its text is
    // turned as the page is, and reads upright however the page is shown.
    std::optional<int> textRotation() const { return m_textRotation; }
    void setTextRotation(std::optional<int> degrees);

    bool appearanceFollowsProperties() const override { return true; }
    bool drawsContents() const override { return true; }
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    QFont m_font;
    QColor m_fontColor = Qt::black;
    NSTextAlignment m_alignment = NSTextAlignmentLeft;
    std::optional<int> m_textRotation;
};
