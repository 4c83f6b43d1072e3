#include "ZVDrawnAppearance.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

// Pages of a few points up to a wall's size; anything else is not a drawing of an annotation.
constexpr qreal kLargestSide = 14400.0;
// Device units per point.
constexpr qreal kDensity = 4.0;

bool drawable(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && rect.width() > 0 && rect.height() > 0
           && rect.width() <= kLargestSide && rect.height() <= kLargestSide;
}

} // namespace

std::optional<PDFAnnotationAppearance> ZVDrawnAppearance(const QRectF& rect, const std::function<void(QPainter&)>& draw)
{
    if (!drawable(rect))
        return std::nullopt;
    const QSizeF size(std::ceil(rect.width() - 1e-6), std::ceil(rect.height() - 1e-6));
    // Top-left corner kept: in page space the page grows to the right and downwards.
    const QRectF placed(rect.x(), rect.y() + rect.height() - size.height(), size.width(), size.height());

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // A dense device, so drawings that pick bitmaps by density pick their sharpest ones.
        writer.setResolution(int(72 * kDensity));
        writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        // Page space (y up) onto the page (y down, origin at its top-left).
        painter.setTransform(
            QTransform(kDensity, 0, 0, -kDensity, -kDensity * placed.x(), kDensity * (placed.y() + placed.height())));
        draw(painter);
        painter.end();
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return PDFAnnotationAppearance{bytes, rect};
}
