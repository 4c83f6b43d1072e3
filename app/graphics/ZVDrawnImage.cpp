#include "graphics/ZVDrawnImage.h"

#include "graphics/ZVImageShadow.h"
#include "graphics/ZVSystemCursorImages.h"

#include "VQImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

bool matchesSize(const QImage& image, const QSizeF& size)
{
    const qreal ratio = image.devicePixelRatio();
    return std::lround(size.width() * ratio) == image.width() && std::lround(size.height() * ratio) == image.height();
}

void placeOrigin(QPainter& painter, const QSizeF& size, ZVDrawnImage::Origin origin)
{
    if (origin == ZVDrawnImage::Origin::LowerLeft) {
        painter.translate(0, size.height());
        painter.scale(1, -1);
    }
}

} // namespace

ZVDrawnImage::ZVDrawnImage(const QSizeF& size, const QList<QImage>& representations)
    : m_size(size)
{
    if (!(size.width() > 0 && size.height() > 0))
        return;
    for (const QImage& image : representations) {
        if (!image.isNull() && matchesSize(image, size))
            m_representations.append(image);
    }
    std::stable_sort(m_representations.begin(), m_representations.end(),
                     [](const QImage& a, const QImage& b) { return a.devicePixelRatio() < b.devicePixelRatio(); });
}

const QList<qreal>& ZVDrawnImage::standardRatios()
{
    static const QList<qreal> ratios = {1.0, 2.0};
    return ratios;
}

ZVDrawnImage ZVDrawnImage::draw(const QSizeF& size, const Painter& paint, Origin origin, const QList<qreal>& ratios)
{
    QList<QImage> bitmaps;
    for (qreal ratio : ratios) {
        const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
        if (pixels.isEmpty())
            continue;
        QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
        bitmap.setDevicePixelRatio(ratio);
        bitmap.fill(Qt::transparent);
        QPainter painter(&bitmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        placeOrigin(painter, size, origin);
        paint(painter);
        painter.end();
        bitmaps.append(bitmap);
    }
    return ZVDrawnImage(size, bitmaps);
}

QImage ZVDrawnImage::representation(qreal ratio) const
{
    for (const QImage& image : m_representations) {
        if (image.devicePixelRatio() >= ratio)
            return image;
    }
    return m_representations.isEmpty() ? QImage() : m_representations.last();
}

QPixmap ZVDrawnImage::pixmap(qreal ratio) const
{
    const QImage image = representation(ratio);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon ZVDrawnImage::icon() const
{
    QIcon icon;
    for (const QImage& image : m_representations)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void ZVDrawnImage::drawInRect(QPainter& painter, const QRectF& rect, Origin origin) const
{
    if (isNull())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QImage image = representation(ratio);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    if (origin == Origin::LowerLeft) {
        // Bitmaps run top-down: undo the flip locally so the picture stands upright.
        painter.translate(rect.left(), rect.bottom());
        painter.scale(1, -1);
        painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    } else {
        painter.drawImage(rect, image);
    }
    painter.restore();
}

ZVDrawnImage ZVDrawnImage::imageTintedWithColor(const std::optional<QColor>& color) const
{
    if (!color)
        return *this;
    QList<QImage> tinted;
    for (const QImage& image : m_representations) {
        QImage copy = vq_imageTintedWith(image, *color);
        copy.setDevicePixelRatio(image.devicePixelRatio());
        tinted.append(copy);
    }
    return ZVDrawnImage(m_size, tinted);
}

ZVDrawnImage ZVDrawnImage::copyArrowCursorImage() const
{
    const ZVDrawnImage& arrow = ZVSystemCursorImages::arrow().image;
    const ZVDrawnImage self = *this;
    return draw(QSizeF(24, 40), [&](QPainter& p) {
        arrow.drawInRect(p, QRectF(QPointF(0, 40 - arrow.size().height()), arrow.size()));
        self.drawInRect(p, QRectF(QPointF(3, 0), self.size()));
    });
}

ZVDrawnImage ZVDrawnImage::copyWithMenuBadge() const
{
    const ZVDrawnImage self = *this;
    return draw(QSizeF(27, 19), [&](QPainter& p) {
        self.drawInRect(p, QRectF(QPointF((23 - self.size().width()) / 2, 0), self.size()));
        const QPointF triangle[] = {{27, 10}, {22, 10}, {24.5, 7}};
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(triangle, 3);
    });
}

ZVDrawnImage ZVDrawnImage::copyWithAddBadge() const
{
    const ZVDrawnImage self = *this;
    return draw(QSizeF(27, 19), [&](QPainter& p) {
        self.drawInRect(p, QRectF(QPointF((27 - self.size().width()) / 2, 0), self.size()));
        const ZVImageShadow shadow{QPointF(0, 0), 2, QColor::fromRgbF(0, 0, 0, 0.8f)};
        ZVDrawWithShadow(p, shadow, [](QPainter& layer) {
            QPainterPath plus;
            plus.addRect(17, 4, 6, 2);
            plus.addRect(19, 2, 2, 6);
            plus.setFillRule(Qt::WindingFill);
            layer.fillPath(plus, Qt::white);
        });
    });
}

void ZVDrawnImage::drawAddBadgeAtPoint(QPainter& painter, const QPointF& point)
{
    // The outline of a cross 11 wide with arms 3 thick, starting at the left arm's upper corner.
    static const QPointF outline[] = {{2.5, 6.5},  {6.5, 6.5}, {6.5, 2.5},  {9.5, 2.5},  {9.5, 6.5}, {13.5, 6.5},
                                      {13.5, 9.5}, {9.5, 9.5}, {9.5, 13.5}, {6.5, 13.5}, {6.5, 9.5}, {2.5, 9.5}};
    QPainterPath path;
    path.moveTo(point + outline[0]);
    for (size_t i = 1; i < std::size(outline); ++i)
        path.lineTo(point + outline[i]);
    path.closeSubpath();

    painter.save();
    painter.fillPath(path, Qt::white);
    const ZVImageShadow shadow{QPointF(0, 0), 1, QColor::fromRgbF(0, 0, 0, 0.5f)};
    ZVDrawWithShadow(painter, shadow, [&](QPainter& layer) {
        layer.strokePath(path, QPen(QColor::fromRgbF(0.257f, 0.351f, 0.553f), 1.0));
    });
    painter.restore();
}
