#include "tabwin/FilledArea.h"

#include <QPainter>

void FilledArea::paintEvent(QPaintEvent*)
{
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
