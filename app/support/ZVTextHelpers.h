#pragma once

#include <QFont>
#include <QTextOption>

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

} // namespace YExtensions
