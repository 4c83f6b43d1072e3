#include "ZVTextHelpers.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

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

qreal defaultViewLineHeight(const QFont& font)
{
    return QFontMetricsF(font).lineSpacing();
}

void setWrappedText(QTextLayout& layout, const QString& text, const QFont& font)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    // Qt's text flags cannot ask for this: with Qt::TextWrapAnywhere every line breaks at its last
    // fitting character, also in the middle of a word that would fit on the next line.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
}

void layOutLines(QTextLayout& layout, int width, qreal lineStep)
{
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += lineStep > 0 ? lineStep : line.height();
    }
    layout.endLayout();
}

} // namespace YExtensions
