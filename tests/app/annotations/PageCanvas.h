#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <cmath>
#include <memory>

// A white image standing for a piece of page: page space (y up, points) is mapped onto it at
// `scale` pixels per point with `origin` (page space) at the image's bottom-left corner, as a
// page view maps a page. Pixels are read back by page-space point.
class PageCanvas {
public:
    PageCanvas(qreal widthPoints, qreal heightPoints, qreal scale = 1.0, QPointF origin = {})
        : m_scale(scale)
        , m_origin(origin)
        , m_image(int(std::ceil(widthPoints * scale)), int(std::ceil(heightPoints * scale)),
                  QImage::Format_ARGB32_Premultiplied)
    {
        m_image.fill(Qt::white);
    }

    QTransform pageToImage() const
    {
        return QTransform::fromTranslate(-m_origin.x(), -m_origin.y())
               * QTransform(m_scale, 0, 0, -m_scale, 0, m_image.height());
    }

    // A painter set up for page space; it ends when the returned object goes away.
    std::unique_ptr<QPainter> painter()
    {
        auto p = std::make_unique<QPainter>(&m_image);
        p->setTransform(pageToImage());
        return p;
    }

    QColor at(QPointF page) const
    {
        const QPointF px = pageToImage().map(page);
        return m_image.pixelColor(int(std::floor(px.x())), int(std::floor(px.y())));
    }

    // Whether the pixel under the page point is far from white.
    bool inked(QPointF page) const
    {
        const QColor c = at(page);
        return c.red() + c.green() + c.blue() < 3 * 255 - 120;
    }

    // The pixels (image coordinates) that are far from white, as their bounding box.
    QRect inkedPixels() const
    {
        QRect box;
        for (int y = 0; y < m_image.height(); ++y) {
            for (int x = 0; x < m_image.width(); ++x) {
                const QColor c = m_image.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < 3 * 255 - 120)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    // A page rectangle from image pixel coordinates.
    QRectF toPage(const QRect& pixels) const { return pageToImage().inverted().mapRect(QRectF(pixels)); }

    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }
    qreal scale() const { return m_scale; }

private:
    qreal m_scale;
    QPointF m_origin;
    QImage m_image;
};
