/*
 * Paints a dashed frame just inside the label's edges, then lets QLabel draw its pixmap over it.
 */
#include "pickers/ZVLayoutPreviewImageView.h"

#include <QPainter>

ZVLayoutPreviewImageView::ZVLayoutPreviewImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void ZVLayoutPreviewImageView::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel opens its own on the same widget.
        QPainter painter(this);
        QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 1);
        pen.setDashPattern({3, 2});
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    QLabel::paintEvent(event);
}
