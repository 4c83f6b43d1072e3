#include "ZVTextHelpers.h"

#include <QFontMetricsF>

namespace {

YExtensions::ZVParagraphStyle singleLine(Qt::TextElideMode elide)
{
    YExtensions::ZVParagraphStyle style;
    style.option.setWrapMode(QTextOption::NoWrap);
    style.elide = elide;
    return style;
}

} // namespace

namespace YExtensions {

const ZVParagraphStyle& defaultClippingParagraphStyle()
{
    static const ZVParagraphStyle style = singleLine(Qt::ElideNone);
    return style;
}

const ZVParagraphStyle& defaultTruncatingTailParagraphStyle()
{
    static const ZVParagraphStyle style = singleLine(Qt::ElideRight);
    return style;
}

qreal defaultViewLineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing(); }

} // namespace YExtensions
