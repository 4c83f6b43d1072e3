#include "VQView.h"

#include "VQBezierPath.h"
#include "VQViewHelpers.h"

#include <QPainter>

#include <cmath>

VQView::VQView(QWidget* parent)
    : QWidget(parent)
    , m_borderColor(palette().color(QPalette::Mid))
{
}

void VQView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = backgroundColor();
    if (background.isValid())
        painter.fillRect(QRectF(rect()), background);

    if (!m_hasBorder)
        return;
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (frame.width() < 0 || frame.height() < 0)
        return;

    VQBezierPath border;
    border.path.addRoundedRect(frame, m_borderRadius, m_borderRadius);
    if (m_borderDashPainted > 0)
        border.setDashPattern({m_borderDashPainted, m_borderDashNotPainted});
    // 0 (and anything that is not a usable width) is one pixel of the device painted on.
    const bool usableWidth = std::isfinite(m_borderWidth) && m_borderWidth > 0;
    border.lineWidth = usableWidth ? m_borderWidth : vq_lineWidth(painter);

    painter.setPen(QPen(m_borderColor));
    vq_stroke(painter, border);
}
