#include "engine/ZVPageHelpers.h"

#include "pdfkit/core/PDFPage.h"

#include <algorithm>
#include <cmath>

namespace YExtensions {

QSize thumbnailSize(const QSizeF& shown, qreal maxLength)
{
    const qreal w = shown.width(), h = shown.height();
    if (!(w > 0) || !(h > 0) || !(maxLength > 0) || !std::isfinite(maxLength))
        return QSize();
    const int length = int(std::lround(maxLength));
    if (h > w)
        return QSize(int(std::lround(w * maxLength / h)), length);
    return QSize(length, int(std::lround(h * maxLength / w)));
}

QImage thumbnailWithMaxLength(PDFPage& page, qreal maxLength, PDFDisplayBox box)
{
    QSizeF shown = page.boundsForBox(box).size();
    if (page.rotation() % 180 != 0)
        shown.transpose();
    const QSize size = thumbnailSize(shown, maxLength);
    if (size.isEmpty())
        return QImage();
    const qreal scale = std::min(size.width() / shown.width(), size.height() / shown.height());
    // Renders hold every annotation, also those an overlay draws in the view.
    QImage image = page.imageForBox(box, scale, true);
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace YExtensions
