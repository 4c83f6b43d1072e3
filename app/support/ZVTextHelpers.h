#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>

class QTextLayout;

// Paragraph styles for single-line labels and the default line height of a font.
namespace YExtensions {

// How a line of text that does not fit is cut: clipped at the edge, or shortened with an
// ellipsis at its end (pass `elide` to QFontMetrics::elidedText).
struct ZVParagraphStyle {
    QTextOption option;
    Qt::TextElideMode elide = Qt::ElideNone;
};

const ZVParagraphStyle& defaultClippingParagraphStyle();
const ZVParagraphStyle& defaultTruncatingTailParagraphStyle();

// The distance from one line's baseline to the next, leading included.
qreal defaultViewLineHeight(const QFont& font);

// Puts `text` into `layout` in `font`, to wrap between words (inside a word only when it alone is
// wider than a line), its line breaks kept as breaks within the one paragraph. Formats may be set
// after this and before layOutLines.
void setWrappedText(QTextLayout& layout, const QString& text, const QFont& font);

// Lays out the layout's lines `width` wide, one under the other, each `lineStep` below the last
// (0: each as far as the line above is high).
void layOutLines(QTextLayout& layout, int width, qreal lineStep = 0);

} // namespace YExtensions
