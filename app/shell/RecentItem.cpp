#include "shell/RecentItem.h"

#include <QPainter>
#include <QPainterPath>

QImage genericPageImage(const QSize& size)
{
    // A blank sheet of A-series shape with a folded corner and a few grey lines of "text".
    const qreal height = size.height();
    const qreal width = qMin<qreal>(size.width(), height / 1.414);
    QImage image(QSize(qRound(width), qRound(height)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal fold = width / 5;
    QPainterPath corner;
    corner.moveTo(width - fold, 0);
    corner.lineTo(width - fold, fold);
    corner.lineTo(width, fold);
    corner.closeSubpath();
    painter.fillPath(corner, QColor(220, 220, 220));
    painter.setPen(QPen(QColor(205, 205, 205), 2));
    const qreal margin = width / 8;
    for (int line = 0; line < 7; ++line) {
        const qreal y = fold + margin + line * height / 12;
        const qreal end = line % 3 == 2 ? width / 2 : width - margin;
        painter.drawLine(QPointF(margin, y), QPointF(end, y));
    }
    return image;
}

QPixmap recentItemPicture(const QImage& thumb, const QSize& size, qreal devicePixelRatio)
{
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    const QImage page = thumb.isNull() ? genericPageImage(size) : thumb;
    QSizeF fitted = QSizeF(page.size()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    fitted = QSizeF(qFloor(fitted.width()), qFloor(fitted.height()));
    const QRectF target(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, page);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1.0 / devicePixelRatio));
    painter.drawRect(target.adjusted(0, 0, -1.0 / devicePixelRatio, -1.0 / devicePixelRatio));
    return picture;
}
