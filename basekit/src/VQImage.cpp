#include "VQImage.h"

#include <QCache>
#include <QCoreApplication>
#include <QPainter>

#include <utility>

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
    if (pixmap.isNull())
        return {};
    // Every button tints its images again each time it moves into a window or the theme
    // changes, and a new tab brings dozens of buttons with the same few images and colours: the
    // tints are kept, by the pixmap's identity (which any change to it changes) and the colour.
    // Pixmaps live on the main thread only, and so does this cache.
    static QCache<std::pair<qint64, quint64>, QPixmap> tints(256);
    // Pixmaps go before the application that made them.
    [[maybe_unused]] static const bool clearedAtExit = (qAddPostRoutine([] { tints.clear(); }), true);
    const std::pair<qint64, quint64> key{pixmap.cacheKey(), quint64(color.rgba64())};
    if (const QPixmap* kept = tints.object(key))
        return *kept;
    QPixmap tinted = QPixmap::fromImage(vq_imageTintedWith(pixmap.toImage(), color));
    tints.insert(key, new QPixmap(tinted));
    return tinted;
}
