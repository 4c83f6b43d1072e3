#include "VQImage.h"

#include <QPainter>

QImage vq_imageTintedWith(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return {};
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color);
    painter.end();
    return tinted;
}

QPixmap vq_imageTintedWith(const QPixmap& pixmap, const QColor& color)
{
    return pixmap.isNull() ? QPixmap() : QPixmap::fromImage(vq_imageTintedWith(pixmap.toImage(), color));
}
