#include "engine/ZVNamedImages.h"

#include <QHash>

#include <algorithm>

namespace {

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
    const auto least = std::min_element(representations.begin(), representations.end(),
        [](const QImage& a, const QImage& b) { return a.devicePixelRatio() < b.devicePixelRatio(); });
    if (least == representations.end())
        return false;
    return registerImage(name, ZVDrawnImage(least->deviceIndependentSize(), representations));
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
    all.sort();
    return all;
}

void unregisterImage(const QString& name)
{
    registry().remove(name);
}

} // namespace ZVNamedImages
