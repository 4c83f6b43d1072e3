#include "pdfkit/view/PDFTileCache.h"

#include <algorithm>
#include <cmath>

PDFTileCache::PDFTileCache(qint64 budgetBytes) : m_cache(budgetBytes) {}

PDFTileCache& PDFTileCache::shared()
{
    static PDFTileCache cache;
    return cache;
}

quint64 PDFTileCache::newPageSerial()
{
    static quint64 next = 0;
    return ++next;
}

quint32 PDFTileCache::scaleKeyFor(double deviceScale)
{
    if (!std::isfinite(deviceScale) || deviceScale <= 0)
        return 1;
    return static_cast<quint32>(std::clamp(std::lround(deviceScale * 1024.0), 1l, 1l << 30));
}

void PDFTileCache::insert(const PDFTileKey& key, const QImage& image)
{
    if (image.isNull())
        return;
    // An image larger than the whole budget would be refused by QCache anyway; keep it out quietly.
    const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
    if (cost > m_cache.maxCost())
        return;
    m_cache.insert(key, new QImage(image), cost);
}

QImage PDFTileCache::find(const PDFTileKey& key)
{
    const QImage* image = m_cache.object(key);
    return image ? *image : QImage();
}
