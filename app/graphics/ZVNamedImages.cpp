/*
 * Keeps one process-wide hash from names to images behind a set of free functions. The overloads
 * for bitmap lists and icons build a ZVDrawnImage and hand it to the first overload, the one place
 * that inserts, so its refusal of empty names and null images holds for all three.
 */
#include "graphics/ZVNamedImages.h"

#include <QHash>

#include <algorithm>

namespace {

// Built on the first call, so it is ready even for code that runs during static initialisation.
QHash<QString, ZVDrawnImage>& registry()
{
    static QHash<QString, ZVDrawnImage> images;
    return images;
}

} // namespace

namespace ZVNamedImages {

bool registerImage(const QString& name, const ZVDrawnImage& image)
{
    if (name.isEmpty() || image.isNull())
        return false;
    registry().insert(name, image);
    return true;
}

bool registerImage(const QString& name, const QList<QImage>& representations)
{
    const auto least =
        std::min_element(representations.begin(), representations.end(),
                         [](const QImage& a, const QImage& b) { return a.devicePixelRatio() < b.devicePixelRatio(); });
    // Only an empty list has no least dense bitmap.
    if (least == representations.end())
        return false;
    return registerImage(name, ZVDrawnImage(least->deviceIndependentSize(), representations));
}

bool registerImage(const QString& name, const QIcon& icon, const QSize& pointSize)
{
    if (icon.isNull() || pointSize.isEmpty())
        return false;
    QList<QImage> bitmaps;
    for (qreal ratio : ZVDrawnImage::standardRatios()) {
        // An icon may hand out a smaller pixmap than asked for; such a bitmap is scaled to fit so
        // that every density keeps the size in points.
        QImage bitmap = icon.pixmap(pointSize, ratio).toImage();
        // At ratio 2 a point size of 21 x 19 asks for 42 x 38 pixels.
        const QSize pixels = (QSizeF(pointSize) * ratio).toSize();
        if (bitmap.isNull())
            continue;
        if (bitmap.size() != pixels)
            bitmap = bitmap.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Set even when nothing was scaled, because the pixmap may carry a ratio other than the
        // one asked for.
        bitmap.setDevicePixelRatio(ratio);
        bitmaps.append(bitmap);
    }
    return registerImage(name, ZVDrawnImage(pointSize, bitmaps));
}

ZVDrawnImage imageNamed(const QString& name)
{
    return registry().value(name);
}

bool contains(const QString& name)
{
    return registry().contains(name);
}

QStringList names()
{
    QStringList all = registry().keys();
    // A hash gives its keys in no fixed order; sorting makes the result repeatable.
    all.sort();
    return all;
}

void unregisterImage(const QString& name)
{
    registry().remove(name);
}

} // namespace ZVNamedImages
