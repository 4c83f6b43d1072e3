#include "ZVMagicLineView.h"

#include "VQViewHelpers.h"

#include <QPainter>

ZVMagicLineView::ZVMagicLineView(QWidget* parent)
    : QWidget(parent)
{
}

void ZVMagicLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal pixel = vq_lineWidth(painter);
    const qreal w = width();
    const qreal h = height();
    // A filled strip one device pixel across, so that the line covers exactly one row or column
    // of device pixels instead of straddling two as a stroke centred on the edge would.
    QRectF strip =
        h > w ? QRectF(0, m_padding, pixel, h - 2 * m_padding) : QRectF(m_padding, h - pixel, w - 2 * m_padding, pixel);
    if (strip.width() <= 0 || strip.height() <= 0)
        return;
    if (!m_isDashed) {
        painter.fillRect(strip, m_color);
        return;
    }
    const bool vertical = h > w;
    const qreal length = vertical ? strip.height() : strip.width();
    for (qreal start = 0; start < length; start += 5.0) {
        const qreal dash = std::min(3.0, length - start);
        painter.fillRect(vertical ? QRectF(strip.x(), strip.y() + start, pixel, dash)
                                  : QRectF(strip.x() + start, strip.y(), dash, pixel),
                         m_color);
    }
}
