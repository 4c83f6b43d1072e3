#include "ZVFreeTextDrawing.h"

#include "ZVUprightPainting.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {

constexpr qreal kMinimumSide = 5.0;
constexpr qreal kClickWidth = 100.0;
constexpr qreal kClickInset = 5.0;
constexpr qreal kLineExtra = 6.0;
constexpr qreal kDefaultPointSize = 12.0;
// Tab stops every 28 points, as text fields place them by default.
constexpr qreal kTabStopDistance = 28.0;

bool paints(const QColor& c)
{
    return c.isValid() && c.alpha() > 0;
}

qreal pagePointSize(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return kDefaultPointSize;
}

// Qt turns point sizes into pixels by the device's resolution; the painter's transform already
// maps points to pixels, so the font must come out one unit per point.
QFont fontForPageSpace(const QFont& font, const QPaintDevice* device)
{
    QFont f(font);
    const qreal dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    f.setPointSizeF(pagePointSize(font) * 72.0 / dpi);
    // Unhinted glyphs and design metrics keep the line breaks the same at every zoom.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

QRectF ZVFreeTextTextRect(const QRectF& bounds, qreal borderWidth)
{
    const qreal border = std::isfinite(borderWidth) && borderWidth > 0 ? borderWidth : 0.0;
    const qreal inset = border + ZVFreeTextPadding;
    return bounds.adjusted(inset, inset, -inset, -inset);
}

void ZVDrawFreeText(QPainter& painter, const QRectF& bounds, const QString& text, const ZVFreeTextStyle& style)
{
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return;
    const qreal borderWidth = paints(style.border.color) && style.border.lineWidth > 0 ? style.border.lineWidth : 0.0;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(bounds, Qt::IntersectClip);
    if (paints(style.background))
        painter.fillRect(bounds, style.background);
    if (borderWidth > 0) {
        const qreal half = std::min({borderWidth / 2, bounds.width() / 2, bounds.height() / 2});
        painter.setPen(ZVStrokePen(style.border, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds.adjusted(half, half, -half, -half));
    }

    const QRectF textRect = ZVFreeTextTextRect(bounds, borderWidth);
    if (!text.isEmpty() && textRect.width() > 0 && textRect.height() > 0) {
        // Only page space (y up) knows of the text's turn.
        const int turn = painter.worldTransform().determinant() < 0 ? style.textRotation : 0;
        ZVEnterUprightFrame(painter, bounds, turn);
        const QSizeF shown = ZVShownSize(textRect.size(), turn);
        const qreal inset = ZVFreeTextPadding + borderWidth;
        const QRectF local(inset, inset, shown.width(), shown.height());
        QTextOption option(style.alignment | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        option.setTabStopDistance(kTabStopDistance);
        painter.setFont(fontForPageSpace(style.font, painter.device()));
        painter.setPen(style.fontColor.isValid() ? style.fontColor : QColor(Qt::black));
        painter.drawText(local, text, option);
    }
    painter.restore();
}

qreal ZVFreeTextNeededHeight(qreal width, const QString& text, const ZVFreeTextStyle& style)
{
    const qreal borderWidth = paints(style.border.color) && style.border.lineWidth > 0 ? style.border.lineWidth : 0.0;
    const qreal inset = borderWidth + ZVFreeTextPadding;
    const qreal textWidth = width - 2 * inset;
    if (!(textWidth > 0))
        return 0;
    // Laid out on a device of one pixel per point, as the drawing's page space has it.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    QPainter painter(&device);
    painter.setFont(fontForPageSpace(style.font, &device));
    QTextOption option(style.alignment | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTabStopDistance(kTabStopDistance);
    // An empty box (or one ending in a line end) still holds a line for the caret.
    QString shown = text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? text + QLatin1Char(' ') : text;
    const QRectF used = painter.boundingRect(QRectF(0, 0, textWidth, 1e6), shown, option);
    return std::ceil(used.height() + 2 * inset);
}

QRectF ZVFreeTextGrownBounds(const QRectF& bounds, const QString& text, const ZVFreeTextStyle& style,
                             const QRectF& limit)
{
    const int rotation = style.textRotation;
    const QSizeF shown = ZVShownSize(bounds.size(), rotation);
    const qreal needed = ZVFreeTextNeededHeight(shown.width(), text, style);
    if (!(needed > shown.height()))
        return bounds;
    const QRectF localLimit = ZVUprightFrame(bounds, rotation).inverted().mapRect(limit);
    const qreal height = std::min(needed, std::max(localLimit.bottom(), shown.height()));
    const QPointF shownTopLeft = ZVUprightFrame(bounds, rotation).map(QPointF(0, 0));
    return ZVPageRectForShownRect(QRectF(0, 0, shown.width(), height), shownTopLeft, rotation);
}

QRectF ZVFreeTextAdjustedBounds(const QRectF& bounds, qreal pointSize, qreal pixelsPerInch, int pageRotation)
{
    if (bounds.width() >= kMinimumSide && bounds.height() >= kMinimumSide)
        return bounds;
    const qreal h = pointSize * pixelsPerInch / 72.0 + kLineExtra;
    // Around the click, in the frame the page shows: 5 points to its left, half the line above.
    const QRectF around(-kClickInset, -h / 2, kClickWidth, h);
    return ZVPageRectForShownRect(around, bounds.topLeft(), pageRotation);
}
