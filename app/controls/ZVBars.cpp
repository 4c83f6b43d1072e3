/*
 * Draws hairlines in the current theme's border colour over two bars, looking the theme up at each
 * repaint and leaving the line out when there is none.
 */
#include "ZVBars.h"

#include "VQViewHelpers.h"
#include "theme/ZVThemeProvider.h"

#include <QPainter>

ZVVerticalTabBar::ZVVerticalTabBar(QWidget* parent)
    : QWidget(parent)
{
}

void ZVVerticalTabBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    ZVTheme* theme = ZVThemeProvider::current();
    if (!theme)
        return;
    QPainter painter(this);
    const qreal pixel = vq_lineWidth(painter);
    painter.fillRect(QRectF(width() - pixel, 0, pixel, height()), theme->borderColor());
}

ZVHorizontalInfoBar::ZVHorizontalInfoBar(QWidget* parent)
    : ZVView(parent)
{
}

void ZVHorizontalInfoBar::paintEvent(QPaintEvent* event)
{
    // Runs first, so that the line lands on top of what the base paints.
    ZVView::paintEvent(event);
    ZVTheme* theme = ZVThemeProvider::current();
    if (!m_drawBottomBorder || !theme)
        return;
    QPainter painter(this);
    // With a pixel of 0.5 and a height of 30, the line covers 29 to 29.5.
    const qreal pixel = vq_lineWidth(painter);
    // Widget coordinates run downwards: the line's lower edge is one pixel above the bottom.
    painter.fillRect(QRectF(0, height() - 2 * pixel, width(), pixel), theme->borderColor());
}
