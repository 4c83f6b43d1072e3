#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// The style of a free text's words as PDF files keep it: the CSS of the default style string
// (/DS) and of the rich text (/RC). Other programs put the colour, weight and alignment there
// rather than in /DA, so reading only /DA loses them.
namespace zvfreetext {

// What a style names; a part it does not name stays unset.
struct TextStyle {
    QString family;
    qreal size = 0; // points; 0: unset
    std::optional<bool> bold;
    std::optional<bool> italic;
    QColor color;      // invalid: unset
    int quadding = -1; // 0 left, 1 centre, 2 right; -1: unset
};

// Reads CSS declarations ("font: 12pt Helvetica; color: #0000FF; ..."): font, font-family,
// font-size, font-weight, font-style, color and text-align. What it names overwrites `style`.
void readCss(const QString& css, TextStyle* style);

// Reads the style of the first words of a rich text (XHTML), as its elements' style attributes
// give it. What it names overwrites `style`.
void readRichText(const QString& xhtml, TextStyle* style);

// The default style string (/DS) for a font, a colour (invalid: none) and an alignment.
QString cssFor(const QFont& font, const QColor& color, int quadding);

// A rich text (/RC) showing `text` (lines split at line ends) in that style.
QString richTextFor(const QString& text, const QFont& font, const QColor& color, int quadding);

} // namespace zvfreetext
