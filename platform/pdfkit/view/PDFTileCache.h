#pragma once

#include <QCache>
#include <QHashFunctions>
#include <QImage>

#include <cstdint>

// Identifies one rendered tile: a page (by a serial number that is never reused, and its content
// generation), the device scale it was drawn at, and its cell in that scale's grid. Cell (-1, -1) is the page's low-resolution
// preview, shown until sharp tiles arrive.
struct PDFTileKey {
    quint64 page = 0;
    quint32 generation = 0;
    quint32 scaleKey = 0;
    int column = 0;
    int row = 0;

    bool isPreview() const { return column < 0; }
    bool operator==(const PDFTileKey&) const = default;
};

inline size_t qHash(const PDFTileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.generation, key.scaleKey, key.column, key.row);
}

// Rendered tiles within a memory budget, least recently used first out. Main thread only.
class PDFTileCache {
public:
    explicit PDFTileCache(qint64 budgetBytes = 256ll << 20);

    // The cache every view of the process shares, so the budget holds however many views exist.
    static PDFTileCache& shared();
    // A page serial for tile keys; each call gives a new one.
    static quint64 newPageSerial();

    // Device scale to the key used in tile keys (1/1024 steps, so near-equal scales share tiles).
    static quint32 scaleKeyFor(double deviceScale);
    static double scaleForKey(quint32 key) { return key / 1024.0; }

    void insert(const PDFTileKey& key, const QImage& image);
    // A null image when absent. Looking a tile up makes it the most recently used.
    QImage find(const PDFTileKey& key);
    bool contains(const PDFTileKey& key) const { return m_cache.contains(key); }
    void clear() { m_cache.clear(); }

    qint64 budgetBytes() const { return m_cache.maxCost(); }
    void setBudgetBytes(qint64 bytes) { m_cache.setMaxCost(bytes); }
    qint64 usedBytes() const { return m_cache.totalCost(); }
    int count() const { return m_cache.count(); }

private:
    QCache<PDFTileKey, QImage> m_cache;
};
