/*
 * Paints a page number as a disc or as a two-part label. The setters store the state, paintEvent
 * hands it with the widget's bounds to the static draw, and draw asks the provider for the current
 * theme on each call. No colour is kept between paints, so a repaint is enough after a theme
 * switch.
 */
#include "ZVNumberBubble.h"

#include "support/ZVGeometry.h"
#include "theme/ZVThemeProvider.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// A grey one step lighter than the level of `color`, as the label's two parts are drawn.
QColor lighterGrey(const QColor& color)
{
    // Hue is dropped and the sum is held to 1, the top of fromRgbF's range: lightness 0.5 becomes
    // grey 0.6, and 0.95 becomes white.
    const float level = std::clamp(color.lightnessF() + 0.1f, 0.0f, 1.0f);
    return QColor::fromRgbF(level, level, level);
}

void drawCentred(QPainter& painter, const QString& text, const QRectF& area, const QColor& color)
{
    const QSizeF size = QFontMetricsF(painter.font()).size(Qt::TextSingleLine, text);
    painter.setPen(color);
    painter.drawText(ZVCenterRectInRect(QRectF(QPointF(0, 0), size), area), Qt::AlignCenter, text);
}

} // namespace

ZVNumberBubble::ZVNumberBubble(QWidget* parent)
    : ZVView(parent)
{
    setNumber(m_number);
}

void ZVNumberBubble::setNumber(int number)
{
    m_number = number;
    setAccessibleName(tr("Page %1").arg(number));
    update();
}

void ZVNumberBubble::onThemeChanged(const std::optional<Notification>& notification)
{
    // ZVView has already marked the bubble for repainting, which is all a switch needs.
    ZVView::onThemeChanged(notification);
}

void ZVNumberBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter, rect(), m_style, m_isPrimary, m_number);
}

void ZVNumberBubble::draw(QPainter& painter, const QRectF& bounds, int style, bool isPrimary, int number)
{
    ZVTheme* theme = ZVThemeProvider::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF numberArea = bounds;
    if (style == 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isPrimary ? theme->primaryColor() : theme->secondaryColor());
        painter.drawEllipse(bounds);
    } else {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 1.0, 1.0);
        // One clip rounds the corners of both fills; the restore at the end lifts it from a
        // painter that the caller may go on using.
        painter.setClipPath(clip);
        painter.fillRect(bounds, lighterGrey(theme->primaryButtonBackgroundColor()));
        const QRectF labelPart(bounds.x(), bounds.y(), labelPartWidth, bounds.height());
        painter.fillRect(labelPart, lighterGrey(theme->secondaryButtonBackgroundColor()));
        const QColor labelColour = theme->isDark() ? theme->secondaryLabelColor() : theme->selectedTextColor();
        drawCentred(painter, QStringLiteral("PAGE"), labelPart, labelColour);
        // The number gets what the label part leaves: bounds 96 wide give it 50.
        numberArea = QRectF(bounds.x() + labelPartWidth, bounds.y(), bounds.width() - labelPartWidth, bounds.height());
    }
    drawCentred(painter, QString::number(number), numberArea, theme->selectedTextColor());
    painter.restore();
}
